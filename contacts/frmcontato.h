#pragma once

#include "janelalista.h"

#include <memory>

#include <QTimer>

class SaidaLista;

namespace Ui {
class frmcontato;
}

// The contact list: all contacts, or those whose chosen field contains the typed text.
class frmcontato : public JanelaLista
{
    Q_OBJECT

public:
    explicit frmcontato(QWidget *pai = nullptr);
    ~frmcontato() override;

    void Carregartudo() override;
    void Carregarfiltro();
    void adicionar() override;
    void editar() override;
    void TXT() override;
    void HTML() override;
    void Imprimir() override;

protected:
    void excluir(int linha) override;

private:
    void buscaAlterada();
    void enviarEmail();
    void acessarSite();

    Ui::frmcontato *ui;
    std::unique_ptr<SaidaLista> m_saida;
    // Keystrokes faster than a query coalesce: only the latest text is queried.
    QTimer m_busca;
};
