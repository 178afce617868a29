// The stb implementations the web build needs. The native build links Debian's libstb
// instead, which cannot go into WebAssembly.

// The baked font's atlas is the only image the game decodes.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_STDIO
#include <stb_image.h>

// A designer's Ogg Vorbis recordings (the shipped sounds are synthesised), when the page holds
// any.
#ifndef RINGSHOT_NO_OGG
#include <stb_vorbis.h>
#endif
