#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

// The look and the keys shared by the calculator windows.

// The input field that has the focus.
inline const QColor CorFoco(255, 255, 192);

// Paints a field's background (a text box, a combo box or a date picker) with dark text on it, so
// that it stays readable under a dark theme too.
void pintarCampo(QWidget *campo, const QColor &cor);

// The input fields of a calculator: the one that takes the focus turns CorFoco and the others white,
// the one that loses it turns white, so at most the focused field is coloured. Enter moves on as the
// Tab key would.
class CamposEntrada : public QObject
{
public:
    CamposEntrada(QWidget *janela, const QList<QWidget *> &campos);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Campo
    {
        QPointer<QWidget> campo;
        QObject *vigiado; // where its keys and focus arrive; only compared, so it may be gone
    };

    void pintarTodos(const QColor &cor);

    QList<Campo> m_campos;
};

// A calculator window: a fixed border, its background picture under everything, dark labels on it.
class JanelaCalculo : public QDialog
{
public:
    // `minimizar`: the border keeps the minimise button.
    JanelaCalculo(bool minimizar, QWidget *pai);

    // The picture that comes with the program.
    static QPixmap fundoEmbutido();
    void definirFundo(const QPixmap &fundo);

protected:
    // The calculators' messages: warnings titled "Erro".
    void avisarValoresAltos();
    void avisarDataInvalida();
    // Once the form is set up: the window takes its layout's size, never less than `pretendido`.
    void fixarTamanho(const QSize &pretendido);
    void paintEvent(QPaintEvent *evento) override;

private:
    QPixmap m_fundo;
};
