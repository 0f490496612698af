#pragma once

#include <QLockFile>

#include <memory>
#include <string>
#include <vector>

namespace output {

// The private folder in which an output run's tools write their files: made inside a parent
// folder (the system's temporary folder, or one the user names), locked for as long as the
// run lives, and removed with everything in it when the object goes, whichever way the run
// ends. Folders that runs killed before their end left behind are removed when a new one is
// made beside them.
class WorkFolder {
public:
    // The folder, with a folder of its own and a working name in it for each of `workers`
    // workers; nullptr when the parent cannot hold it.
    static std::unique_ptr<WorkFolder> Make(const std::string& parent, int workers);
    ~WorkFolder();

    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The folder's path, ending in "/".
    const std::string& Path() const { return path_; }
    // One working name ("<folder>/LUM0", without extension) for each worker.
    const std::vector<std::string>& WorkerNames() const { return workerNames_; }

private:
    explicit WorkFolder(std::string path);

    std::string path_;
    QLockFile lock_;
    std::vector<std::string> workerNames_;
};

} // namespace output
