/*
 * Builds, in one simulated allocation, the structures the Microsoft runtime leaves in memory when
 * it throws: a type descriptor and catchable type for each name, the array of catchable types, the
 * throw information, the what() text, a two-entry method table and the object itself. The three
 * methods are host functions placed in fresh code slots. Layout hands out 4-aligned pieces in
 * order and throws if the size estimate proves too small. Parameters then turns the object and
 * throw information addresses into the record parameters.
 */
#include "Host/Sim/World/MsvcThrow.h"

#include "Host/Public/Memory.h"
#include "Host/Public/Signature.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/AddressSpace.h"

#include <initializer_list>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        // The object: method table, text of what(), whether the text is owned
        // (std::exception's own data).
        constexpr std::uint32_t kObjectSize = 12;
        // The second word of the object points to the what() text.
        constexpr GameAddress kObjectWhatText = 4;

        // Writes the structures one after another into an allocation.
        class Layout
        {
        public:
            explicit Layout(std::size_t size)
                : next_(memory::Allocate(size, memory::kReadWrite)), end_(next_ + static_cast<GameAddress>(size))
            {
                // A zero address means no memory was free; the constructor throws before `end_` is
                // ever used.
                if (next_ == 0)
                {
                    throw std::runtime_error("no simulated memory for a thrown object");
                }
            }

            GameAddress Words(std::initializer_list<std::uint32_t> words)
            {
                const GameAddress at = Reserve(static_cast<std::uint32_t>(words.size() * 4));
                GameAddress word = at;
                for (const std::uint32_t value : words)
                {
                    memory::Write(word, value);
                    word += 4;
                }
                return at;
            }

            GameAddress Text(std::string_view text)
            {
                const GameAddress at = Reserve(static_cast<std::uint32_t>(text.size() + 1));
                memory::WriteBytes(at, text.data(), text.size());
                // The terminator lets game code read the text as a C string.
                memory::Write(at + static_cast<GameAddress>(text.size()), '\0');
                return at;
            }

        private:
            GameAddress Reserve(std::uint32_t size)
            {
                // Rounds up to a multiple of 4; e.g. next_ 0x1005 gives 0x1008.
                const GameAddress at = (next_ + 3) & ~GameAddress{3};
                if (at + size > end_)
                {
                    throw std::logic_error("the thrown object's layout outgrew its allocation");
                }
                next_ = at + size;
                return at;
            }

            GameAddress next_;
            GameAddress end_;
        };

        template <typename Sig>
        GameAddress PlaceFunction(std::function<typename Sig::Function> function)
        {
            // Each call takes a new slot, so every LayOutMsvcThrow uses three.
            const GameAddress address = AllocateCodeSlot();
            DefineFunction<Sig>(address, std::move(function));
            return address;
        }
    }

    std::vector<std::uint32_t> MsvcThrownObject::Parameters() const
    {
        return {kMsvcThrowMagic, object, throwInfo};
    }

    MsvcThrownObject LayOutMsvcThrow(const std::vector<std::string>& decoratedTypeNames, std::string_view what)
    {
        // Estimate: 64 covers the array count, throw information, object, method table and text
        // padding; each name adds its length plus 48 for the descriptor's two words, the
        // terminator, the seven-word catchable type and padding. For example, the names
        // ".?AVruntime_error@std@@" (23) and ".?AVexception@std@@" (19) with what "boom" give 64 +
        // 4 + 8 + 71 + 67 = 214.
        std::size_t size = 64 + what.size() + 4 * decoratedTypeNames.size();
        for (const std::string& name : decoratedTypeNames)
        {
            size += name.size() + 48;
        }
        Layout layout(size);

        // Destroying the object frees nothing: its memory is the layout's.
        const GameAddress unwind = PlaceFunction<Thiscall<void(GameAddress)>>([](GameAddress) {});
        const GameAddress deletingDestructor =
            PlaceFunction<Thiscall<GameAddress(GameAddress, std::uint32_t)>>([](GameAddress self, std::uint32_t) {
                return self;
            });
        // Like the runtime's own: returns the text the object holds.
        const GameAddress whatFunction = PlaceFunction<Thiscall<GameAddress(GameAddress)>>(
            [](GameAddress self) { return memory::Read<GameAddress>(self + kObjectWhatText); });

        std::vector<GameAddress> catchableTypes;
        for (const std::string& name : decoratedTypeNames)
        {
            // TypeDescriptor { pVFTable, spare, name }; the table of type_info
            // is not needed here.
            const GameAddress descriptor = layout.Words({0, 0});
            layout.Text(name);
            // CatchableType { properties, pType, { mdisp, pdisp, vdisp }, sizeOrOffset, copyFunction }
            catchableTypes.push_back(layout.Words({0, descriptor, 0, 0xFFFFFFFF, 0, kObjectSize, 0}));
        }
        // The count comes first, and each entry follows it with no padding, since a one-word piece
        // never needs aligning after another word.
        const GameAddress array = layout.Words({static_cast<std::uint32_t>(catchableTypes.size())});
        for (const GameAddress type : catchableTypes)
        {
            layout.Words({type});
        }
        // ThrowInfo { attributes, pmfnUnwind, pForwardCompat, pCatchableTypeArray }
        const GameAddress throwInfo = layout.Words({0, unwind, 0, array});

        const GameAddress text = layout.Text(what);
        const GameAddress methodTable = layout.Words({deletingDestructor, whatFunction});
        // The first word is the method table, so a virtual call through slot 1 reaches
        // whatFunction; the third word is 0, marking the text as not owned.
        const GameAddress object = layout.Words({methodTable, text, 0});
        return MsvcThrownObject{object, throwInfo, methodTable, whatFunction};
    }
}
