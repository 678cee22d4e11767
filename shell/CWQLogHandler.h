#pragma once

#include "core/CWQLogFile.h"

#include <QString>
#include <QtGlobal>

// The client's own log, "vokara.log" in the data folder: one appended entry per Qt
// message from any thread, the file opened and closed each time so it is complete up
// to the last message before a crash. Before it grows past a bound it becomes "vokara.log.1"
// and a new file starts.
namespace CWQLogHandler {

// Directs Qt's messages to the file at logPath, rotated before it grows past maxBytes.
void install(const QString& logPath, qint64 maxBytes = CWQLogFile::kMaxBytes);
// "Debug: %1 (%2:%3)\n" and its kin with the text, line and function; empty for info.
QString formatEntry(QtMsgType type, const QMessageLogContext& context, const QString& text);
void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace CWQLogHandler
