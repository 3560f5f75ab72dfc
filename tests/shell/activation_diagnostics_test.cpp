// The activation socket's failures go to the diagnostics category, which is quiet until
// switched on.
#include "shell/instance_activation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QWidget>

namespace zova {
namespace {

// Provokes both activation failures, listening and reaching, once with the diagnostics category at
// its default and once switched on, and compares what arrives in this list. The list is global
// because a Qt message handler is a plain function and cannot carry state of its own.
QStringList messages;

void collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // The category goes in front of the text so that the test can filter on both together.
    messages.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
}

// A socket in a folder that does not exist can neither be listened on nor reached.
TEST(ActivationDiagnostics, FailuresAreToldOnlyWhenSwitchedOn)
{
    // The process id keeps the folder name from matching one used by a parallel run.
    const std::string key = "no-such-folder-" + std::to_string(QCoreApplication::applicationPid()) + "/key";
    QWidget window;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    for (const bool switchedOn : {false, true}) {
        SCOPED_TRACE(switchedOn ? "switched on" : "default");
        QLoggingCategory::setFilterRules(switchedOn ? QStringLiteral("zova.diagnostics.debug=true") : QString());
        messages.clear();
        EXPECT_FALSE(listenForActivation(key, &window));
        EXPECT_FALSE(requestActivation(key, 0, nullptr));
        const QStringList ours = messages.filter(QStringLiteral("zova.diagnostics: activation socket: "));
        if (!switchedOn) {
            EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        ASSERT_EQ(ours.size(), 2) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(ours[0].contains(QStringLiteral("cannot listen on "))) << ours[0].toStdString();
        EXPECT_TRUE(ours[0].contains(QStringLiteral("no-such-folder-"))) << ours[0].toStdString();
        EXPECT_TRUE(ours[1].contains(QStringLiteral("cannot reach "))) << ours[1].toStdString();
    }
    // Filter rules and message handler are process-wide, so both are put back for later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}

}  // namespace
}  // namespace zova
