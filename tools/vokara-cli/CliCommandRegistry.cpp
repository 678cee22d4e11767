/*
 * Keeps the commands by name and the setup callbacks that command files add during static
 * initialisation, and runs them for the session.
 */
#include "tools/vokara-cli/CliCommandRegistry.h"

CliCommandRegistry& CliCommandRegistry::instance()
{
    // Built on first use, so the static initialisers of other files can register in whatever order
    // they run.
    static CliCommandRegistry registry;
    return registry;
}

void CliCommandRegistry::add(const QString& name, const QString& usage, Command command)
{
    // A name added twice keeps the later entry.
    m_commands.insert(name, Entry { usage, std::move(command) });
}

void CliCommandRegistry::addSetup(Setup setup)
{
    m_setups.append(std::move(setup));
}

bool CliCommandRegistry::run(const QString& name, CliSession& session, const QVariantMap& command) const
{
    const auto it = m_commands.constFind(name);
    if (it == m_commands.constEnd())
        return false;
    it->command(session, command);
    return true;
}

void CliCommandRegistry::runSetups(CliSession& session) const
{
    for (const Setup& setup : m_setups)
        setup(session);
}

QMap<QString, QString> CliCommandRegistry::usages() const
{
    QMap<QString, QString> out;
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it)
        out.insert(it.key(), it->usage);
    return out;
}
