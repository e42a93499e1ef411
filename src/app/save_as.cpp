// Save as: the open image with its annotations flattened, as a file the user names.
#include <memory>
#include <new>

#include "app/app.h"
#include "app/commands.h"
#include "app/document_rules.h"
#include "app/documents.h"
#include "images/image_files.h"
#include "render/render_items.h"
#include "settings/ui_lang.h"

// Flattens before asking for a name, so running out of memory is reported without a dialog first.
// The document's image, items and dirty flag stay untouched: saving a file here is separate from
// writing the history entry.
void save_image_as(App& app, AppContext& ctx) {
    end_text_edit(app);
    if (!app.document || !ctx.host.save_dialog) return;
    Document& doc = *app.document;
    std::optional<RgbaBitmap> flattened;
    try {
        flattened = render_items(*doc.image, doc.items, 1.0f);
    } catch (const std::bad_alloc&) {
        app.status = out_of_memory_text();
        return;
    }
    const std::optional<std::filesystem::path> path = ctx.host.save_dialog(
        proposed_save_name(doc.source_path, doc.history_id), save_start_folder(doc.source_path, app.settings.last_dir));
    // No path means nothing was chosen: status, folder and source path keep their values.
    if (!path) return;
    if (const Result<> saved = save_image_file(*flattened, *path); !saved.ok()) {
        app.error_message = saved.error;
        return;
    }
    app.status = std::string(tr("Gespeichert:", "Saved:")) + " " + path_text(*path);
    // A bare file name such as "a.png" has no parent, so the remembered folder is cleared.
    if (path->has_parent_path()) app.settings.last_dir = path->parent_path();
    else app.settings.last_dir.reset();
    // Set only after a successful write; the next save derives its proposed name and start folder
    // from it.
    doc.source_path = *path;
}
