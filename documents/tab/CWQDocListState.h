#pragma once

// The two list states the documents tab, its list container and its lists share: one value
// each for the whole process, read afresh by every call.
namespace CWQDocListState {
enum ListMode { MyDocuments = 0, RootRows = 3 };
enum LibraryLevel { Folders = 0, FolderFiles = 1 };

inline int docListMode = RootRows;
inline int libraryLevel = Folders;

// What a new or destroyed list container leaves behind.
inline void reset()
{
    docListMode = RootRows;
    libraryLevel = Folders;
}
} // namespace CWQDocListState
