#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

class CliSession;

// The commands of vokara-cli by name. Each feature keeps its commands in a file of its own
// (AccountCommands.cpp, ...) and adds them with VK_CLI_COMMANDS; nothing else needs editing
// besides the file list of CMakeLists.txt.
class CliCommandRegistry {
public:
    // A command gets the session and the whole command object ({"cmd": name, ...}).
    using Command = std::function<void(CliSession& session, const QVariantMap& command)>;
    // Runs once when the session exists: a feature connects its notification observers there.
    using Setup = std::function<void(CliSession& session)>;

    static CliCommandRegistry& instance();

    void add(const QString& name, const QString& usage, Command command);
    void addSetup(Setup setup);

    bool contains(const QString& name) const { return m_commands.contains(name); }
    // False when no command has that name.
    bool run(const QString& name, CliSession& session, const QVariantMap& command) const;
    void runSetups(CliSession& session) const;
    // name -> usage, for "help".
    QMap<QString, QString> usages() const;

private:
    struct Entry {
        QString usage;
        Command command;
    };
    QMap<QString, Entry> m_commands;
    QList<Setup> m_setups;
};

// In a command file: VK_CLI_COMMANDS(registerAccountCommands) after
// `void registerAccountCommands(CliCommandRegistry& registry) { registry.add(...); }`.
// The file must be compiled into the program itself (not a library) for this to run.
#define VK_CLI_COMMANDS(function)                                                                            \
    namespace {                                                                                              \
    const bool function##Registered = (function(CliCommandRegistry::instance()), true);                      \
    }
