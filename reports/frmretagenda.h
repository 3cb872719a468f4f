#pragma once

#include "janelarelatorio.h"

namespace Ui {
class frmretagenda;
}

// The contact reports of the "Relatórios" menu.
enum class RelatorioContatos { Geral, PessoaFisica, PessoaJuridica };

// The query and summary of a contact report.
ConsultaRelatorio consultaRelatorio(RelatorioContatos relatorio);

// The contact report window: every contact, or those of one kind, read only.
class frmretagenda : public JanelaRelatorio
{
    Q_OBJECT

public:
    explicit frmretagenda(QWidget *pai = nullptr);
    ~frmretagenda() override;

    // The loader of a menu entry: the window shown, opened first when it is not, then filled.
    static void abrir(RelatorioContatos relatorio);
    void carregar(RelatorioContatos relatorio);

protected:
    TextosLista textos() const override;

private:
    Ui::frmretagenda *ui;
};
