#pragma once

#include "Host/Public/Exceptions.h"

#include <string>

// The crash report of a structured exception: where it happened, its
// parameters, the registers and, for a thrown C++ object, its types and
// message. Every line ends with "\n".
std::string BuildCrashReport(const host::seh::ExceptionPointers& pointers);
