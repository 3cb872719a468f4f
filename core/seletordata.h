#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

// Date entry: typed as dd/mm/aaaa or picked in a drop-down month calendar. It may be left empty.
class SeletorData : public QWidget
{
    Q_OBJECT

public:
    explicit SeletorData(QWidget *pai = nullptr);

    // The value as text: "dd/mm/aaaa", what was typed when it is no date, "" when empty.
    QString texto() const;
    // Takes "dd/mm/aaaa"; any other text is shown as given.
    void definirTexto(const QString &texto);
    QDate data() const;
    void definirData(const QDate &data);
    void limpar();
    bool vazio() const;
    void definirCorFundo(const QColor &cor);

    QLineEdit *campo() const { return m_campo; }

signals:
    void focoEntrou();
    void focoSaiu();
    void teclaPressionada(int tecla);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void abrirCalendario();
    void editado(const QString &texto);

    QLineEdit *m_campo;
    QToolButton *m_botao;
    QWidget *m_janelaCalendario = nullptr;
    QCalendarWidget *m_calendario = nullptr;
    bool m_apagando = false; // the last key erased: no slash is put back
    bool m_comFoco = false;  // the field or its calendar holds the focus
};
