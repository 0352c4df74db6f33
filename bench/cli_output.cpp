// Peak memory of one tool run per MiB of its standard output: a stand-in tool prints N MiB of progress
// lines (by default 100), with or without an answer on the last line, and the run is read as the actions
// read it. Each figure comes from a fresh process, so that its peak is that run's alone; three runs of
// each case, min / median / max.
//
//   cli_output [MiB]
#include "cli/CLIRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QCoro::Task<bool> readAnswer(QStringList arguments)
{
    try {
        co_await CLIRunner().runJSON<QString>(std::move(arguments));
        co_return true;
    } catch (const CLIError &) {
        co_return false;
    }
}

// One run in this process: prints the peak above the resident size at the start, in KiB.
int measure(const QString &tool)
{
    qputenv("QUILLMOTE_BIN", QFile::encodeName(tool));
    const qint64 before = statusKiB("VmRSS");
    const bool answered = QCoro::waitFor(readAnswer({QStringLiteral("friends"), QStringLiteral("--json")}));
    std::printf("%lld %d\n", static_cast<long long>(statusKiB("VmHWM") - before), answered ? 1 : 0);
    return 0;
}

// The stand-in: prints `output` as it is.
QString writeTool(const QTemporaryDir &folder, const QString &name, qint64 mib, bool withAnswer)
{
    const QString tool = folder.filePath(name);
    QFile output(tool + QStringLiteral(".out"));
    if (!output.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(output.fileName()));
    const QByteArray line = "progress: fetched 4096 bytes of the mailbox index, still working on it …\n";
    const qint64 total = mib * 1024 * 1024;
    QByteArray block;
    while (block.size() + line.size() <= 1024 * 1024)
        block += line;
    for (qint64 written = 0; written + block.size() <= total; written += block.size())
        output.write(block);
    if (withAnswer)
        output.write("\"done\"\n");
    output.close();
    QFile script(tool);
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(tool));
    script.write("#!/bin/sh\nexec cat \"$0.out\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return tool;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--measure"))
        return measure(arguments[2]);

    const qint64 mib = arguments.size() > 1 ? arguments[1].toLongLong() : 100;
    QTemporaryDir folder;
    struct Case {
        const char *name;
        const char *tool;
        bool withAnswer;
    };
    for (const Case &kind : {Case{"no answer (malformed output)", "unanswered", false},
                             Case{"answer on the last line", "answered", true}}) {
        const QString tool = writeTool(folder, QString::fromLatin1(kind.tool), mib, kind.withAnswer);
        std::vector<double> perMiB;
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), tool});
            child.waitForFinished(-1);
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            perMiB.push_back(fields.first().toDouble() / 1024.0 / static_cast<double>(mib));
        }
        std::sort(perMiB.begin(), perMiB.end());
        std::printf("%s, %lld MiB: peak above start %.2f / %.2f / %.2f MiB per MiB of output (min / median / max)\n",
                    kind.name, static_cast<long long>(mib), perMiB[0], perMiB[1], perMiB[2]);
    }
    return 0;
}
