#pragma once

// RenderWare's image functions of the simulated game, placed at their
// addresses:
// - the PNG reader (path) reads a file of the game folder into an RwImage in
//   game memory (32 bits per pixel, R, G, B, A, rows top first) and records a
//   `png_read`; 0 when the file cannot be read or the image not allocated;
// - the raster-format query reports the image's size, depth 32 and the 8888
//   texture format;
// - the image destruction frees the pixels and the image the reader made, and
//   refuses (returns 0) any other address.
// Installing it twice does nothing more.
namespace host::sim
{
    void InstallRenderWareImages();
}
