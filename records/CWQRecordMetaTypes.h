#pragma once

// Registers the records that travel by value in variants and queued signals, under their
// class names; start-up calls it once on the GUI thread before any worker thread exists.
namespace CWQRecordMetaTypes {
void registerAll();
}
