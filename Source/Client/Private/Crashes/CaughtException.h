#pragma once

#include "Host/Public/Exceptions.h"

#include <string>
#include <typeinfo>
#include <vector>

// The C++ exception being handled, described the way the Microsoft runtime
// raises a thrown object (code 0xE06D7363, the object and its throw
// information in the process's memory), so that the crash report reads it as
// it reads one thrown by the game. `where` becomes the record's address (its
// eip) and context. The throw information holds the exception's class and its
// public bases, and what() when it is an std::exception; when no memory can be
// had for it, the record points at none.
host::seh::ExceptionPointers DescribeCaughtException(const host::seh::Context& where);

// The names of `type` and its public bases, the type first and every base
// once (depth first), as the Microsoft runtime's type descriptors hold them:
// ".?AVruntime_error@std@@" for a class whose name is a plain qualified name,
// the readable name ("class std::vector<int>", "int") for any other type. The
// C++ runtime of this build cannot tell a class from a struct: both are
// "class". Its inline ABI namespaces and tags (std::__cxx11) are left out.
std::vector<std::string> CatchableTypeNames(const std::type_info& type);
