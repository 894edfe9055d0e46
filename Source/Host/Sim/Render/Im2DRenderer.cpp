/*
 * Draws 2-D triangle fans through one GL program, one vertex array and one streaming buffer, all
 * built once by the constructor on the process's shared context. Instance() makes that context
 * current before the static renderer is constructed, because the constructor issues GL calls. Each
 * DrawFan call makes the context current, sets the uniforms, texture and blend state, uploads the
 * fan's vertices, draws, then unbinds the vertex array and the program. The depth, cull, scissor
 * and blend settings it changes are not restored afterwards.
 */
#include "Host/Sim/Render/Im2DRenderer.h"

#include "Host/Sim/Render/Gl.h"
#include "Host/Sim/Render/GlContext.h"

#include <cstddef>
#include <string>

namespace host::sim
{
    namespace
    {
        // Maps pixel positions to clip space with y flipped: on a 640x480 target, (320, 120)
        // becomes x = 320/640*2-1 = 0 and y = 1-120/480*2 = 0.5. A 0xAARRGGBB colour sits in
        // memory as B, G, R, A on a little-endian host, so zyxw reorders it to RGBA.
        constexpr const char* kVertexShader = R"(#version 330 core
uniform vec2 screen;
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 bgra;
layout(location = 2) in vec2 uv;
out vec4 colour;
out vec2 texel;
void main()
{
    colour = bgra.zyxw;
    texel = uv;
    gl_Position = vec4(position.x / screen.x * 2.0 - 1.0, 1.0 - position.y / screen.y * 2.0, 0.0, 1.0);
}
)";

        // Textured fans multiply the texel by the vertex colour, so white vertices show the
        // texture unchanged; untextured fans use the vertex colour alone.
        constexpr const char* kFragmentShader = R"(#version 330 core
uniform bool textured;
uniform sampler2D image;
in vec4 colour;
in vec2 texel;
out vec4 result;
void main()
{
    result = textured ? texture(image, texel) * colour : colour;
}
)";

        // Throws GlUnavailable with the first 1023 characters of the compiler log; the buffer is
        // zeroed first, so it holds a terminated string even when the log is empty.
        GLuint Compile(GLenum kind, const char* source)
        {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint compiled = GL_FALSE;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (compiled != GL_TRUE)
            {
                char log[1024] = {};
                glGetShaderInfoLog(shader, sizeof log, nullptr, log);
                throw GlUnavailable(std::string("the 2-D drawing shader does not compile: ") + log);
            }
            return shader;
        }
    }

    // Function-local static construction runs once and is thread-safe; if the constructor throws,
    // the next call retries construction.
    Im2DRenderer& Im2DRenderer::Instance()
    {
        GlContext::Current();
        static Im2DRenderer renderer;
        return renderer;
    }

    Im2DRenderer::Im2DRenderer()
    {
        const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
        const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        // Shaders deleted after linking are only flagged for deletion by GL and are freed together
        // with the program.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
        {
            throw GlUnavailable("the 2-D drawing program does not link");
        }
        program_ = program;
        // The uniform locations are looked up once. GL returns -1 for a uniform that is missing or
        // optimised out, and glUniform calls on -1 are ignored.
        screenUniform_ = glGetUniformLocation(program, "screen");
        texturedUniform_ = glGetUniformLocation(program, "textured");
        samplerUniform_ = glGetUniformLocation(program, "image");

        GLuint vertexArray = 0;
        GLuint buffer = 0;
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &buffer);
        vertexArray_ = vertexArray;
        buffer_ = buffer;
        // The vertex array records which buffer each attribute reads, taken from the
        // GL_ARRAY_BUFFER binding at each glVertexAttribPointer call. Each attribute then reads
        // consecutive components starting at the named field: two floats from x, four bytes from
        // colour, two floats from u.
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        constexpr GLsizei kStride = sizeof(game::RwIm2DVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(offsetof(game::RwIm2DVertex, x)));
        glEnableVertexAttribArray(1);
        // GL_TRUE normalises each byte to 0..1, so 255 becomes 1.0.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                              reinterpret_cast<const void*>(offsetof(game::RwIm2DVertex, colour)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(offsetof(game::RwIm2DVertex, u)));
        glBindVertexArray(0);
    }

    // Fewer than three vertices cannot form a triangle, so nothing is drawn and GL is not touched.
    void Im2DRenderer::DrawFan(std::span<const game::RwIm2DVertex> vertices, std::uint32_t texture, bool wrap,
                               std::uint32_t width, std::uint32_t height, Blending blending)
    {
        if (vertices.size() < 3)
        {
            return;
        }
        GlContext::Current();
        glUseProgram(program_);
        glUniform2f(screenUniform_, static_cast<float>(width), static_cast<float>(height));
        // Texture 0 turns texturing off in the shader and binds no texture to unit 0.
        glUniform1i(texturedUniform_, texture != 0 ? 1 : 0);
        glUniform1i(samplerUniform_, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (texture != 0)
        {
            // The wrap mode is stored on the texture object itself, so it stays in force for later
            // draws with that texture.
            const GLint mode = wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        if (blending == Blending::Alpha)
        {
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            // Colour is blended by source alpha, while alpha becomes src + dst*(1-srcA): a
            // 0.5-alpha source over an opaque pixel leaves alpha at 0.5 + 1*0.5 = 1.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        else
        {
            glDisable(GL_BLEND);
        }

        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        // glBufferData re-specifies the buffer's storage at this fan's size on every call.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(vertices.size()));
        glBindVertexArray(0);
        glUseProgram(0);
    }
}
