#pragma once
#include <filesystem>

// The default folders; none of them is created here, the callers create what they need.

// The Pictures known folder, else USERPROFILE\Pictures, else the temporary folder.
std::filesystem::path default_picture_dir();

// "Lumiwren" in the Videos known folder, else USERPROFILE\Videos\Lumiwren, else the temporary folder itself.
std::filesystem::path default_video_dir();

// The setting video_dir when it is set (not checked), else default_video_dir().
std::filesystem::path resolve_video_dir();
