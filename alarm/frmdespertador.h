#pragma once

#include <QDateTime>
#include <QWidget>

namespace Ui {
class frmdespertador;
}
class QTimer;

// One alarm for a day and a minute; it lives only in this window, so closing it cancels the alarm.
class frmdespertador : public QWidget
{
    Q_OBJECT

public:
    explicit frmdespertador(QWidget *pai = nullptr);
    ~frmdespertador() override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    void ativar();
    void desativar();
    void verificar();
    // Locks (armed) or unlocks the fields: the title, the time, the message, then the date.
    void travarCampos(bool travar);

    Ui::frmdespertador *ui;
    QTimer *m_tmralerta;
    QDateTime m_armado; // when the alarm was armed: a minute from then on rings, even one no tick fell in
};
