// Writes a table (and its memo file) into a fresh folder, opens it as the companion does and
// checks it; the problems come back as "code:count" in the order found, then the notes as
// "note code:count".
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "Table.h"
#include "TableCheck.h"

inline QString problemSummary(const CheckResult& result) {
    QStringList parts;
    for (const CheckProblem& problem : result.problems)
        parts << QString::fromStdString(problem.code) + ":" + QString::number(problem.count);
    for (const CheckProblem& note : result.notes)
        parts << "note " + QString::fromStdString(note.code) + ":" + QString::number(note.count);
    return parts.join(',');
}

// Opens and checks a table already on disk; throws what the engine or the check throws.
inline CheckResult checkPath(const std::string& path, const CheckControl& control = {},
                             const std::optional<std::string>& password = {}) {
    TTable table;
    table.setPasswordPrompt([&](const std::string&, bool retry) {
        return retry ? std::nullopt : password;
    });
    table.setTableName(path);
    table.setActive(true);
    table.setActive(false);
    CheckControl withPassword = control;
    withPassword.password = password;
    return checkTable(table.Facts(), withPassword);
}

class CheckFixture {
public:
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(m_folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
    }
    std::string path(const QString& name) const {
        return QFile::encodeName(m_folder.filePath(name)).toStdString();
    }
    CheckResult check(const QString& name, const CheckControl& control = {}) {
        return checkPath(path(name), control);
    }

private:
    QTemporaryDir m_folder;
};
