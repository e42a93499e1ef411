/*
 * Checks the default picture and video folders on the running system, then that a video folder
 * from the settings replaces the default. The second test points APPDATA at a temporary folder
 * before it asks for settings and restores the variable at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "settings/settings.h"
#include "support/temp_folder.h"
#include "winsys/folders.h"

namespace fs = std::filesystem;

TEST(KnownFolders, ResolveToAbsolutePaths) {
    const fs::path pictures = default_picture_dir();
    const fs::path videos = default_video_dir();
    EXPECT_TRUE(pictures.is_absolute()) << pictures;
    EXPECT_TRUE(videos.is_absolute()) << videos;
    EXPECT_EQ(videos.filename(), "Lumiwren") << videos;
}

TEST(KnownFolders, VideoFolderSettingWinsUnchecked) {
    // Settings of our own: get_settings reads settings.json from APPDATA the first time it runs in the process.
    TempFolder appdata;
    const std::optional<std::wstring> before =
        _wgetenv(L"APPDATA") ? std::optional<std::wstring>(_wgetenv(L"APPDATA")) : std::nullopt;
    ASSERT_EQ(_wputenv_s(L"APPDATA", appdata.path.c_str()), 0);
    EXPECT_EQ(resolve_video_dir(), default_video_dir());
    Settings settings = get_settings();
    settings.video_dir = fs::path(L"Q:\\nowhere");
    set_and_save_settings(settings_clone(settings));
    // The path comes back as set, whether or not such a drive exists.
    EXPECT_EQ(resolve_video_dir(), fs::path(L"Q:\\nowhere"));
    // An empty value makes _wputenv_s remove the variable, so an absent APPDATA is absent again.
    _wputenv_s(L"APPDATA", before ? before->c_str() : L"");
}
