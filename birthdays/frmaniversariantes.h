#pragma once

#include "janelalista.h"
#include "listatabela.h"

#include <memory>

class Leitura;
class SaidaLista;

namespace Ui {
class frmaniversariantes;
}

// The eight columns of the birthday list.
QList<Coluna> colunasAniversariantes();
// The contacts born in month `mes` (1 to 12) of any year; the month comes from the program, never
// from typed text.
QString consultaAniversariantes(int mes);
// Appends the current row of a query over `agenda` (select *) in the birthday layout, the type shown
// as "Pessoa Física" for "f" in either case; the key is `código`.
LerLinha leitorAniversariantes(const Leitura &consulta);

// The contacts born in a chosen month, with their group, kind, phones, e-mail and site.
class frmaniversariantes : public JanelaLista
{
    Q_OBJECT

public:
    explicit frmaniversariantes(QWidget *pai = nullptr);
    ~frmaniversariantes() override;

    // The loader of the menu entry and the toolbar button: the window shown, opened first when it is
    // not, on the current month, then loaded.
    static void abrir();
    void Carregarfiltro();
    void TXT() override;
    void HTML() override;
    void Imprimir() override;

private:
    Ui::frmaniversariantes *ui;
    std::unique_ptr<SaidaLista> m_saida;
};
