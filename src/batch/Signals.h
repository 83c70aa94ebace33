// How velmora-batch meets signals. Ctrl+C, kill or a closed terminal end
// it as they would end any program, but first remove the temporary file of
// a photo being written (where the file system gives it a name). A closed
// pipe (`velmora-batch ... 2>&1 | head`) no longer kills it mid-folder:
// writing to the pipe fails quietly and the photos are still all treated.
#pragma once

namespace velmora::batch {

void InstallSignalHandlers();

}  // namespace velmora::batch
