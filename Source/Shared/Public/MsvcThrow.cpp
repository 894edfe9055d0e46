/*
 * Builds, in one block of game memory, an object derived from std::exception together with the
 * MSVC throw information that describes it, so that it can be raised the way the runtime raises a
 * C++ throw. LayOutThrow first checks the base displacement and sizes the block. It then writes
 * through Layout in a fixed order: a type descriptor and a catchable type for each name, the
 * catchable type array, the ThrowInfo, the what() text, a two-slot method table and the object.
 * The object's functions are host-callable thiscall stubs.
 */
#include "Shared/Public/MsvcThrow.h"

#include "Host/Public/Code.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Signature.h"

#include <initializer_list>
#include <stdexcept>

namespace msvc
{
    namespace
    {
        // std::exception as the runtime lays it out: method table, text of
        // what(), whether the text is owned.
        constexpr std::uint32_t kExceptionSize = 12;
        // Offset of the what() text pointer, directly after the method table pointer. WhatText and
        // LayOutThrow both depend on it.
        constexpr GameAddress kExceptionWhatText = 4;

        using Destructor = host::Thiscall<void(GameAddress)>;
        using DeletingDestructor = host::Thiscall<GameAddress(GameAddress, std::uint32_t)>;
        using WhatFunction = host::Thiscall<GameAddress(GameAddress)>;

        // Destroying the object frees nothing: its memory is the layout's.
        void VLM_THISCALL DestroyNothing(GameAddress) {}

        // Ignores the flags argument and returns the object's own address, so deleting through the
        // method table releases nothing.
        GameAddress VLM_THISCALL DeleteNothing(GameAddress self, std::uint32_t)
        {
            return self;
        }

        // Like the runtime's own: returns the text the object holds.
        GameAddress VLM_THISCALL WhatText(GameAddress self)
        {
            return host::memory::Read<GameAddress>(self + kExceptionWhatText);
        }

        // Some other virtual function of a class whose first base is not
        // std::exception.
        GameAddress VLM_THISCALL UnrelatedVirtual(GameAddress)
        {
            return 0;
        }

        // Writes the structures one after another into one allocation.
        class Layout
        {
        public:
            // The whole size is allocated up front and Reserve never grows it. end_ is computed
            // from next_, which works only because next_ is declared before end_.
            explicit Layout(std::size_t size)
                : next_(host::memory::Allocate(size, host::memory::kReadWrite)),
                  end_(next_ + static_cast<GameAddress>(size))
            {
                if (next_ == 0)
                {
                    throw std::runtime_error("no memory for the throw information");
                }
            }

            // Writes consecutive 32-bit words at a fresh 4-aligned spot and returns where they
            // start. For example, Words({0, 0}) takes 8 bytes.
            GameAddress Words(std::initializer_list<std::uint32_t> words)
            {
                const GameAddress at = Reserve(static_cast<std::uint32_t>(words.size() * 4));
                GameAddress word = at;
                for (const std::uint32_t value : words)
                {
                    host::memory::Write(word, value);
                    word += 4;
                }
                return at;
            }

            // Zero-filled bytes (the allocation starts zeroed).
            GameAddress Zeros(std::uint32_t size)
            {
                return Reserve(size);
            }

            // Takes one byte more than the text and writes a terminating zero there, as the
            // descriptor name and what() both expect.
            GameAddress Text(std::string_view text)
            {
                const GameAddress at = Reserve(static_cast<std::uint32_t>(text.size() + 1));
                host::memory::WriteBytes(at, text.data(), text.size());
                host::memory::Write(at + static_cast<GameAddress>(text.size()), '\0');
                return at;
            }

        private:
            // Rounds next_ up to a multiple of 4 before reserving: next_ 13 becomes 16. This keeps
            // the words that follow an odd-length text aligned. Running past the allocation throws
            // rather than writing outside it.
            GameAddress Reserve(std::uint32_t size)
            {
                const GameAddress at = (next_ + 3) & ~GameAddress{3};
                if (at + size > end_)
                {
                    throw std::logic_error("the throw information outgrew its allocation");
                }
                next_ = at + size;
                return at;
            }

            GameAddress next_;
            GameAddress end_;
        };

        bool IsWordMultiple(std::int32_t value)
        {
            return value >= 0 && value % 4 == 0;
        }

        void CheckDisplacement(const Displacement& base)
        {
            // mdisp must always be a non-negative multiple of 4. Any pdisp other than -1 means a
            // virtual base, and then both pdisp and vdisp must also pass that test.
            if (!IsWordMultiple(base.mdisp) || (base.pdisp != -1 && !IsWordMultiple(base.pdisp)) ||
                (base.pdisp != -1 && !IsWordMultiple(base.vdisp)))
            {
                throw std::invalid_argument("the std::exception subobject's displacement is not one of a 32-bit class");
            }
        }

        // A virtual base sits right after the pointer to the table of virtual
        // bases.
        constexpr std::int32_t kVirtualBaseOffset = 4;

        // A non-virtual base lies at mdisp. A virtual base lies at mdisp + pdisp + 4, because
        // LayOutThrow stores 4 in the virtual base table entry at vdisp. For example, mdisp 0 and
        // pdisp 8 give 12.
        std::uint32_t ExceptionOffset(const Displacement& base)
        {
            return static_cast<std::uint32_t>(base.pdisp < 0 ? base.mdisp
                                                             : base.mdisp + base.pdisp + kVirtualBaseOffset);
        }
    }

    // The order matches kMagicParameter, kObjectParameter and kThrowInfoParameter.
    std::vector<std::uint32_t> ThrownObject::Parameters() const
    {
        return {kThrowMagic, object, throwInfo};
    }

    ThrownObject LayOutThrow(const ThrowDescription& description)
    {
        const Displacement& base = description.exceptionBase;
        CheckDisplacement(base);
        const std::uint32_t exceptionOffset = ExceptionOffset(base);
        // The object ends right after the std::exception subobject, so an offset of 12 gives a
        // 24-byte object.
        const std::uint32_t objectSize = exceptionOffset + kExceptionSize;

        // Room for everything written below. A fixed allowance covers the small word groups and
        // their padding; then come the what() text, the object and a virtual base table of vdisp +
        // 4 bytes. Each name adds its length plus 48 bytes for its descriptor, catchable type and
        // array slot. If this ever falls short, Reserve throws.
        std::size_t size = 96 + description.what.size() + objectSize + static_cast<std::size_t>(base.vdisp);
        for (const std::string& name : description.decoratedTypeNames)
        {
            size += name.size() + 48;
        }
        Layout layout(size);

        // Host-callable addresses: the unwind function named by ThrowInfo and the two method table
        // slots.
        const GameAddress unwind = host::code::AddressOf<Destructor>(&DestroyNothing);
        const GameAddress deletingDestructor = host::code::AddressOf<DeletingDestructor>(&DeleteNothing);
        const GameAddress whatFunction = host::code::AddressOf<WhatFunction>(&WhatText);

        std::vector<GameAddress> catchableTypes;
        for (const std::string& name : description.decoratedTypeNames)
        {
            // TypeDescriptor { pVFTable, spare, name }; the table of type_info
            // is not needed here.
            const GameAddress descriptor = layout.Words({0, 0});
            layout.Text(name);
            // Only the entry named kStdExceptionName carries the base's displacement. Every other
            // name gets Displacement{}, meaning offset 0 with pdisp -1.
            const Displacement displacement = name == kStdExceptionName ? base : Displacement{};
            // CatchableType with properties 0, the descriptor, the displacement, objectSize as
            // sizeOrOffset and no copy function.
            catchableTypes.push_back(layout.Words({0, descriptor, static_cast<std::uint32_t>(displacement.mdisp),
                                                   static_cast<std::uint32_t>(displacement.pdisp),
                                                   static_cast<std::uint32_t>(displacement.vdisp), objectSize, 0}));
        }
        // The count word. The entry words written next follow it without a gap, because each is 4
        // bytes and the count is already 4-aligned.
        const GameAddress array = layout.Words({static_cast<std::uint32_t>(catchableTypes.size())});
        for (const GameAddress type : catchableTypes)
        {
            layout.Words({type});
        }
        // ThrowInfo with attributes 0, DestroyNothing as the unwind function, no forward-compat
        // pointer, and the array.
        const GameAddress throwInfo = layout.Words({0, unwind, 0, array});

        const GameAddress text = layout.Text(description.what);
        const GameAddress methodTable = layout.Words({deletingDestructor, whatFunction});
        // Zeros needs no writes because the allocation starts zeroed. Only the fields written
        // below become non-zero.
        const GameAddress object = layout.Zeros(objectSize);
        host::memory::Write(object + exceptionOffset, methodTable);
        host::memory::Write(object + exceptionOffset + kExceptionWhatText, text);
        // For a virtual base, a table is placed at pdisp in the object, and its entry at vdisp
        // holds 4. Following mdisp + pdisp + table[vdisp] then lands on exceptionOffset.
        if (base.pdisp >= 0)
        {
            const GameAddress virtualBases = layout.Zeros(static_cast<std::uint32_t>(base.vdisp) + 4);
            host::memory::Write(virtualBases + static_cast<GameAddress>(base.vdisp), kVirtualBaseOffset);
            host::memory::Write(object + static_cast<GameAddress>(base.pdisp), virtualBases);
        }
        // When pdisp is 0, the object's first word is the virtual base table pointer just written,
        // so no method table replaces it.
        if (exceptionOffset != 0 && base.pdisp != 0)
        {
            const GameAddress unrelated = host::code::AddressOf<WhatFunction>(&UnrelatedVirtual);
            host::memory::Write(object, layout.Words({deletingDestructor, unrelated}));
        }
        return ThrownObject{object, throwInfo, methodTable, whatFunction};
    }
}
