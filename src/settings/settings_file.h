#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

// The text of settings.json: pretty-printed with a two-space indent, UTF-8, no final line feed. None when a folder
// path has no UTF-8 form; that is the writer's only failure.
std::optional<std::string> serialize_settings(const Settings& settings);

// Strict and all-or-nothing: any error, also in a single value, gives none. Accepts the object form and the array
// form (values in key order); unknown keys are skipped, missing keys take their defaults.
std::optional<Settings> deserialize_settings(std::string_view bytes);

// The key table: visit(key, member pointer) for every field in declared order. Reader, writer and settings_eq
// walk it, so the keys are listed once.
template <class Visit> void for_each_settings_field(Visit&& visit) {
    visit("lang", &Settings::lang);
    visit("hotkey_capture", &Settings::hotkey_capture);
    visit("hotkey_scroll", &Settings::hotkey_scroll);
    visit("hotkey_video", &Settings::hotkey_video);
    visit("video_countdown", &Settings::video_countdown);
    visit("video_dir", &Settings::video_dir);
    visit("copy_after_capture", &Settings::copy_after_capture);
    visit("open_editor_after_capture", &Settings::open_editor_after_capture);
    visit("autosave", &Settings::autosave);
    visit("autosave_dir", &Settings::autosave_dir);
    visit("autosave_format", &Settings::autosave_format);
    visit("history_max", &Settings::history_max);
    visit("window_snap", &Settings::window_snap);
    visit("welcomed", &Settings::welcomed);
    visit("take_print_key", &Settings::take_print_key);
    visit("color", &Settings::color);
    visit("hl_color", &Settings::hl_color);
    visit("width", &Settings::width);
    visit("hl_width", &Settings::hl_width);
    visit("text_size", &Settings::text_size);
    visit("text_boxed", &Settings::text_boxed);
    visit("rounded", &Settings::rounded);
    visit("cover_color", &Settings::cover_color);
    visit("blur", &Settings::blur);
    visit("hide_recent", &Settings::hide_recent);
    visit("last_dir", &Settings::last_dir);
}

template <class Visit> void for_each_hotkey_field(Visit&& visit) {
    visit("vk", &Hotkey::vk);
    visit("ctrl", &Hotkey::ctrl);
    visit("shift", &Hotkey::shift);
    visit("alt", &Hotkey::alt);
    visit("win", &Hotkey::win);
}
