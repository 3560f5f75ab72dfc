// Helpers of the preview's browser tests: waiting, running scripts, drawn pictures and
// answering message boxes.
#pragma once

#include "support/box_script.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zova::testing {

inline bool waitFor(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }

// Runs `script` in the page and waits for its value (invalid after a time-out).
inline QVariant runJs(QWebEnginePage* page, const QString& script, int ms = 20000)
{
    struct State {
        bool finished = false;
        QVariant value;
    };
    auto state = std::make_shared<State>();
    page->runJavaScript(script, [state](const QVariant& value) {
        state->value = value;
        state->finished = true;
    });
    if (!QTest::qWaitFor([&] { return state->finished; }, ms))
        ADD_FAILURE() << "no answer from the page to: " << script.left(200).toStdString();
    return state->value;
}

// A flat picture with a big label, as a data: address (nothing to download).
inline QString pictureAddress(int width, int height, QColor colour, const QString& label)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(std::max(8, height / 3));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, label);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(buffer.data().toBase64());
}

// The message box answerer of the window tests; boxes beyond its list are answered with OK.
class BoxAnswerer : public BoxScript {
public:
    explicit BoxAnswerer(std::deque<Answer> answers = {}) : BoxScript(std::move(answers), Answer::Ok) {}
};

}  // namespace zova::testing
