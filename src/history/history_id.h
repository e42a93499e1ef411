#pragma once
#include <string>

// Names the files of one history entry: "20250314-093005-042" for a new one, with a counter appended when that
// is taken ("20250314-093005-0421"). Ids listed from the folder may be any text.
using HistoryId = std::string;
