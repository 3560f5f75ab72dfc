// The carousel document: what the designer typed, as typed (Unicode), between the settings
// and the window. The window's controls show it and change it; the commands, the settings
// files, the recovery file and the live preview read it. Texts become GBK only where a
// module is assembled or a file is written (carouselSettings(), savedSettings()).
#pragma once

#include "generator/carousel_rules.h"
#include "generator/carousel_settings.h"
#include "generator/settings_file.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <vector>

namespace zova {

// One of the window's own boxes by the settings field it holds.
using TextField = Text CarouselSettings::*;

class CarouselDocument : public QObject {
    Q_OBJECT
public:
    // A link drawn on the group's picture, in the slide's own pixels (carousel_settings.h).
    struct Hotspot {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        QString link;
        QString title;
        friend bool operator==(const Hotspot&, const Hotspot&) = default;
    };
    struct Group {
        QString picture;
        QString link;
        QVector<Hotspot> hotspots{};
        friend bool operator==(const Group&, const Group&) = default;
    };
    enum class Address { Picture, Link };
    enum class Flag { VerticalSliding, FadeEffect, HideArrows, NoStyle, OpenLinksInNewWindow };

    // Everything the document holds.
    struct Content {
        QVector<QString> texts;  // the window's own boxes, in the order of textRules()
        QVector<Group> groups;   // 1 .. kMaximumGroups, the first group first
        bool verticalSliding = false;
        bool fadeEffect = false;
        bool hideArrows = false;
        bool noStyle = false;
        bool openLinksInNewWindow = true;
        NavigationStyle navigationStyle = NavigationStyle::ControlCard;
        friend bool operator==(const Content&, const Content&) = default;
    };

    // Starts with the settings' defaults.
    explicit CarouselDocument(QObject* parent = nullptr);

    const Content& content() const { return content_; }
    QString text(Text CarouselSettings::*field) const;
    int groupCount() const { return static_cast<int>(content_.groups.size()); }
    const Group& group(int index) const { return content_.groups.at(index); }
    bool flag(Flag flag) const;
    NavigationStyle navigationStyle() const { return content_.navigationStyle; }

    // Each change tells its own signal and changed(); setting what is there tells nothing.
    void setText(Text CarouselSettings::*field, const QString& text);
    void setAddress(int index, Address address, const QString& text);
    void setHotspots(int index, const QVector<Hotspot>& hotspots);
    // The groups' rows are about to be rearranged: group i is to hold the hotspots group
    // origins[i] holds now (none for -1 or an index outside the groups). The addresses
    // travel through setAddress(); the hotspots, which no row shows, go with them here.
    void rearrangeHotspots(const QVector<int>& origins);
    // Adds empty groups at the end or removes the last ones (clamped to 1 .. kMaximumGroups).
    void setGroupCount(int count);
    void setFlag(Flag flag, bool on);
    void setNavigationStyle(NavigationStyle style);
    // Replaces everything (a settings file opened, an undo); only what differs is told.
    void setContent(const Content& content);

    // The settings for assembly and for a file: the texts in GBK, where a character GBK
    // lacks becomes "?".
    CarouselSettings carouselSettings() const;
    // For a file (and the module made with it): a file holds hotspots inside the picture
    // only, so each keeps its part inside the module's width and height, and one wholly
    // outside (or any, while the width or height is no positive number) is left out, as
    // the module leaves it out.
    SavedSettings savedSettings() const;
    // Whether a hotspot reaches outside the picture (savedSettings() cuts it).
    bool hotspotsOutsidePicture() const;
    // The document's content for settings read from a file.
    static Content contentOf(const SavedSettings& settings);

    // The rules' problems of what the document holds (carousel_rules.h).
    std::vector<SettingsProblem> validate(SettingsUse use) const;

signals:
    void textChanged(zova::TextField field);
    void addressChanged(int index, CarouselDocument::Address address);
    void hotspotsChanged(int index);
    void groupCountChanged(int count);
    void flagChanged(CarouselDocument::Flag flag);
    void navigationStyleChanged();
    // Anything the document holds has changed: the one signal for those who follow the
    // whole (the live preview, the recovery file).
    void changed();

private:
    int textIndex(Text CarouselSettings::*field) const;

    Content content_;
};

}  // namespace zova
