#pragma once

#include "banco.h"

#include <QWidget>

namespace Ui {
class frmenviar;
}

// Sends an agenda from a database file to a server database, showing how far it got, with a way to
// cancel it; the person is told how it ended.
class frmenviar : public QWidget
{
    Q_OBJECT

public:
    // Sends the agenda of `origem` to `destino` while the window is open, and closes it after the
    // message that tells what was sent, why nothing was, or that it was cancelled.
    static void enviar(QWidget *pai, const Banco::Arquivo &origem, const Banco::Servidor &destino);
    ~frmenviar() override;

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    frmenviar(QWidget *pai, const Banco::Arquivo &origem, const Banco::Servidor &destino);
    // Shows `feitas` of `total` and lets the window answer; false once the person cancelled.
    bool progresso(qint64 feitas, qint64 total);
    void cancelar();

    Ui::frmenviar *ui;
    bool m_enviando = false;
    bool m_cancelar = false;
};
