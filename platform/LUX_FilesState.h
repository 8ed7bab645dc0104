// State of the files side of the platform object (resource packs, path buffer,
// searches, ini result buffer), owned by LUX_Impl::mFiles.
#pragma once

struct luxFilesState {
};
