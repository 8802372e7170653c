#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;

// The frame of the login form: a page that scrolls, with a header band that
// shows the background photo blurred under a green tint and the logo
// centred at its top, and a white panel with rounded top corners that
// overlaps the lower part of the band and holds the form.
class LoginLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBandHeight = 330;
    static constexpr int kPanelTop = 270;

    explicit LoginLayout(QWidget *form, QWidget *parent = nullptr);

    QWidget *form() const { return m_form; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

private:
    QWidget *m_form;
    QScrollArea *m_scrollArea;
};
