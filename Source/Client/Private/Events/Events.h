#pragma once

#include "Client/Private/Events/Event.h"

namespace events::game
{
    // The game thread is entering the game's WinMain.
    struct winmain : event::simple
    {
    };

    // Once per game frame, after the queued tasks ran.
    struct update : event::simple
    {
    };
}

namespace events::samp
{
    // The first frame in which SA:MP's net game object exists.
    struct ready : event::simple
    {
    };
}

namespace events::cef
{
    // The browser engine reported that its context is ready.
    struct ready : event::simple
    {
    };
}

VLM_STRUCT_TYPE_NAME(events::game::winmain);
VLM_STRUCT_TYPE_NAME(events::game::update);
VLM_STRUCT_TYPE_NAME(events::samp::ready);
VLM_STRUCT_TYPE_NAME(events::cef::ready);
