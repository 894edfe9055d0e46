#pragma once

// OpenGL 3.3 core as the simulated device uses it: the prototypes, resolved
// by libOpenGL against the context current on the calling thread.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
