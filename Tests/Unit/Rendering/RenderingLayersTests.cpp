/*
 * Tests RenderingLayers, which orders layers by priority, initializes newly added ones, and passes
 * render, post-render and device events on to them. JournalLayer records every call it gets into
 * one shared list, so each test can compare the exact order of calls across layers.
 */
#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Client/Private/Rendering/RenderingLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Writes every call it gets into a shared journal as "<name>.<call>".
    class JournalLayer : public IRenderingLayer
    {
    public:
        // Only a reference to the journal is kept, so the journal must outlive the layer, as it
        // does in each test.
        JournalLayer(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

        void OnInitialize() override
        {
            Note("init");
        }
        void OnDeviceLost() override
        {
            Note("lost");
        }
        void OnDeviceReset() override
        {
            Note("reset");
        }
        void OnRender() override
        {
            Note("render");
        }
        void OnPostRender() override
        {
            Note("post");
        }

    private:
        void Note(const char* call)
        {
            journal_.push_back(name_ + "." + call);
        }

        std::string name_;
        std::vector<std::string>& journal_;
    };

    // Layers run by rising priority, and ties keep the order they were added in. All renders come
    // before all post-renders, and the finishing callback runs last, after all 8 entries.
    TEST(RenderingLayers, DrawInPriorityOrderWithEqualPrioritiesInRegistrationOrder)
    {
        std::vector<std::string> journal;
        JournalLayer five("five", journal), zeroFirst("zeroA", journal), minusOne("minus", journal),
            zeroSecond("zeroB", journal);
        RenderingLayers layers;
        layers.Add(&five, 5);
        layers.Add(&zeroFirst, 0);
        layers.Add(&minusOne, -1);
        layers.Add(&zeroSecond, 0);
        layers.InitializePending();
        // Clears the init entries so that only the frame is compared.
        journal.clear();

        bool finishedLast = false;
        layers.Draw([&] {
            // Recorded inside the callback, proving it ran after all eight layer calls rather than
            // merely being appended last.
            finishedLast = journal.size() == 8;
            journal.push_back("finish");
        });
        const std::vector<std::string> expected = {
            "minus.render", "zeroA.render", "zeroB.render", "five.render",
            "minus.post",   "zeroA.post",   "zeroB.post",   "five.post", "finish",
        };
        EXPECT_EQ(journal, expected);
        EXPECT_TRUE(finishedLast);
    }

    // A layer added after initialization is initialized by the next Draw, just before its first
    // render, and still sorts by its priority of -1.
    TEST(RenderingLayers, ALayerAddedLaterIsInitialisedInTheNextFrameBeforeItsFirstRender)
    {
        std::vector<std::string> journal;
        JournalLayer early("early", journal), late("late", journal);
        RenderingLayers layers;
        layers.Add(&early, 0);
        layers.InitializePending();
        EXPECT_EQ(journal, std::vector<std::string>{"early.init"});

        layers.Add(&late, -1);
        journal.clear();
        layers.Draw();
        const std::vector<std::string> expected = {"late.init", "late.render", "early.render", "late.post",
                                                   "early.post"};
        EXPECT_EQ(journal, expected);

        // Initialised once only.
        journal.clear();
        // A second InitializePending finds nothing pending, so no init entry appears.
        layers.InitializePending();
        layers.Draw();
        EXPECT_EQ(journal, (std::vector<std::string>{"late.render", "early.render", "late.post", "early.post"}));
    }

    // The added layer never initialized misses the lost and reset calls, yet it is still counted.
    TEST(RenderingLayers, OnlyInitialisedLayersHearOfTheDevice)
    {
        std::vector<std::string> journal;
        JournalLayer ready("ready", journal), pending("pending", journal);
        RenderingLayers layers;
        layers.Add(&ready, 0);
        layers.InitializePending();
        layers.Add(&pending, 1);
        journal.clear();

        layers.DeviceLost();
        layers.DeviceReset();
        EXPECT_EQ(journal, (std::vector<std::string>{"ready.lost", "ready.reset"}));
        EXPECT_EQ(layers.Count(), 2u);
    }
}
