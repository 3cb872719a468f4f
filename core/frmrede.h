#pragma once

#include "banco.h"

#include <QWidget>

namespace Ui {
class frmrede;
}

// Points the program at a database file in a network folder, at a database server, or back at the local
// file, and tests the choice. Every change is written to the settings at once; the next load uses it.
class frmrede : public QWidget
{
    Q_OBJECT

public:
    explicit frmrede(QWidget *pai = nullptr);
    ~frmrede() override;

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    void mostrarCaminho(const QString &caminho);
    void marcado(bool emRede);
    void escolherArquivo();
    void testar();
    // Opens `caminho` on a connection of its own and releases it; "" or the failure's description.
    QString conectarParaTeste(const QString &caminho);

    void mostrarServidor(const Banco::Servidor &servidor);
    void servidorMarcado(bool servidor);
    Banco::Servidor servidorDaJanela() const;
    // The authority's file counts only for the modes that verify the server.
    void mostrarCa();
    void escolherCa();
    // Keeps the typed password once it differs from the one kept for the role and server shown.
    void guardarSenha();
    void testarServidor();
    void avisarSucesso();

    Ui::frmrede *ui;
    Banco::Servidor m_guardado; // the server whose password was kept last, with that password
};
