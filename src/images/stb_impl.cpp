// The one translation unit with the stb implementations; everyone else includes the headers only. Compiled
// without warnings: the code is not ours to change.

// Only the decoders we use for outside files: every other one is attack surface with no purpose here.
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
// Files are read into memory by us (wide paths on Windows); stb's narrow fopen is never used.
#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>
