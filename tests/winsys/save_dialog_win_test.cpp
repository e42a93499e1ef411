#include <gtest/gtest.h>

#include <thread>

#include "winsys/save_dialog.h"

// Showing the dialog needs a user; creating it shows that COM comes up on the calling thread, a worker included.
TEST(SaveDialog, CanBeCreatedOnAWorkerThread) {
    EXPECT_TRUE(can_create_save_dialog());
    bool created = false;
    std::thread worker([&created] { created = can_create_save_dialog(); });
    worker.join();
    EXPECT_TRUE(created);
}
