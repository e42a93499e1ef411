// The one translation unit with the stb implementations; everyone else includes the headers only. Compiled
// without warnings: the code is not ours to change.

// Only the BMP decoder: JPEG and GIF files are read with libjpeg-turbo and giflib (stb 2.27's JPEG decoder has
// undefined behaviour on crafted files), and every other stb decoder is attack surface with no purpose here.
#define STBI_ONLY_BMP
// Files are read into memory by us (wide paths on Windows); stb's narrow fopen is never used.
#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>
