#include "shell/generate_command.h"

#include "editor/character_check.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/message_box.h"
#include "editor/settings_file_commands.h"
#include "generator/assembly.h"
#include "text/datetime.h"
#include "text/qt_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

namespace zova {

namespace {

int integerOfBox(const QLineEdit* box) { return integerValue(fromQString(box->text())); }

bool firstPictureMissing(const MainWindow& window)
{
    const QString address = window.groupList().row(0).pictureBox->text();
    return address.isEmpty() || address == QStringLiteral("代码框，请把你的模块代码粘贴到这里！");
}

// The height is only looked at once the width has passed.
bool moduleSizeFits(const MainWindow& window)
{
    return integerOfBox(window.controls().moduleWidth) >= 991 && integerOfBox(window.controls().moduleHeight) >= 11;
}

}  // namespace

bool generationInputsPass(const MainWindow& window) { return !firstPictureMissing(window) && moduleSizeFits(window); }

bool checkGenerationInputs(MainWindow& window)
{
    if (firstPictureMissing(window)) {
        showMessage(QStringLiteral("请先填写好自己的代码再生成全屏代码！"));
        return false;
    }
    if (moduleSizeFits(window))
        return true;
    const bool ok = showMessage(QStringLiteral("请检查模块宽度或模块高度是否填写正确，如果模块宽度小于990px就不需要用到此功能哦！\r\n"
                                               "点击确定返回修改，点击取消继续生成代码！"),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Critical);
    // OK goes back to the window; Cancel or closing the box goes on with the values as they are.
    return !ok;
}

std::optional<ModuleInputs> takeModuleInputs(MainWindow& window, CharacterQuestion characters)
{
    if (!checkGenerationInputs(window))
        return std::nullopt;
    if (characters == CharacterQuestion::Ask && !confirmCharacters(window, CharacterUse::Generate))
        return std::nullopt;
    SavedSettings saved = window.readSavedSettings();
    ModuleInputs inputs{saved.carousel, currentTemplateSet(), std::move(saved)};
    if (inputs.templates->isEmpty()) {
        // No template set has arrived: the module would be an empty text.
        showMessage(QStringLiteral("模板尚未加载完成，请稍后再试！"));
        return std::nullopt;
    }
    return inputs;
}

void generateAndCopy(MainWindow& window)
{
    const std::optional<ModuleInputs> inputs = takeModuleInputs(window, CharacterQuestion::Ask);
    if (!inputs)
        return;
    const Text module = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());
    const QString moduleText = toQString(module);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(moduleText, QClipboard::Clipboard);
    if (clipboard->text(QClipboard::Clipboard) != moduleText)
        return;  // the clipboard did not take it: nothing to report
    addToSettingsHistory(inputs->saved);
    showMessage(QStringLiteral("京东全屏模块代码生成并复制成功！请直接粘贴到您的京东店铺990自定义模块中使用！"));
}

}  // namespace zova
