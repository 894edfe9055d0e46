#pragma once

#include "Shared/Public/TypeName.h"

namespace event
{
    // Root of every event. The bus calls OnBeforeDelivery on the event right
    // before each handler runs; no event gives it a body.
    struct base
    {
        virtual ~base() = default;
        virtual void OnBeforeDelivery() {}
    };

    struct simple : base
    {
    };
}

VLM_STRUCT_TYPE_NAME(event::base);
VLM_STRUCT_TYPE_NAME(event::simple);
