#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform {

class ViewController;

enum class SegueKind {
    Show,     // push onto the source's navigation stack
    Present,  // modal over the window
    Replace,  // the destination becomes the navigation stack's only screen: no way back
    Embed,    // nothing moves: the source handles the destination itself
};

class StoryboardSegue {
public:
    StoryboardSegue(QString identifier, ViewController* source, ViewController* destination)
        : m_identifier(std::move(identifier)), m_source(source), m_destination(destination) {}
    QString identifier() const { return m_identifier; }
    ViewController* sourceViewController() const { return m_source; }
    ViewController* destinationViewController() const { return m_destination; }
    // Hands a value to a property the destination declares (Q_PROPERTY), by name, so the
    // source needs nothing of the destination but the name. False, and nothing set, when the
    // destination declares no such property.
    bool setDestinationValue(const char* name, const QVariant& value) const;

private:
    QString m_identifier;
    ViewController* m_source;
    ViewController* m_destination;
};

// Scenes by identifier and the segues between them. The app's main storyboard registers
// every scene and segue at start-up.
class Storyboard {
public:
    using Factory = std::function<ViewController*()>;

    static Storyboard* main();
    static void setMain(Storyboard* board);

    void registerScene(const QString& identifier, Factory factory);
    void registerSegue(const QString& sourceScene, const QString& identifier,
                       const QString& destinationScene, SegueKind kind = SegueKind::Show);
    bool hasScene(const QString& identifier) const { return m_scenes.contains(identifier); }
    bool hasSegue(const QString& sourceScene, const QString& identifier) const;

    ViewController* instantiateViewControllerWithIdentifier(const QString& identifier);
    ViewController* instantiateInitialViewController();
    void setInitialScene(const QString& identifier) { m_initial = identifier; }

    // Makes the destination, lets the source prepare it, then shows it. Returns it, or
    // nullptr when the source has no such segue or declines it.
    ViewController* performSegue(ViewController* source, const QString& identifier,
                                 QObject* sender);

private:
    struct Segue {
        QString destination;
        SegueKind kind;
    };
    QHash<QString, Factory> m_scenes;
    QHash<QString, Segue> m_segues;  // key: source scene + '/' + identifier
    QString m_initial;
};

}  // namespace platform
