/*
 * Decides when the About and error dialogs close and supplies their fixed texts; the caller reads
 * the button and keys and passes them in.
 */
#include "app/ui/dialogs.h"

#include <algorithm>

#include "base/ui_lang.h"

bool dialog_closes(DialogKind kind, bool ok_clicked, bool enter_pressed, bool escape_pressed) {
    if (ok_clicked || escape_pressed) return true;
    // Enter leaves an About dialog open even if reported as pressed.
    return kind == DialogKind::Error && enter_pressed;
}

std::string_view about_tagline() {
    return tr("Screenshots, Scrolling-Aufnahmen und Videos – schnell markiert.",
              "Screenshots, scrolling captures and videos, marked up fast.");
}

std::string_view error_title() { return tr("Das hat nicht geklappt", "That didn't work"); }
