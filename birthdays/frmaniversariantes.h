#pragma once

#include "janelalista.h"
#include "listatabela.h"

#include <memory>

class Leitura;
class SaidaLista;
struct Compromisso;

namespace Ui {
class frmaniversariantes;
}

// The eight columns of the birthday list.
QList<Coluna> colunasAniversariantes();
// The contacts born in month `mes` (1 to 12) of any year; the month comes from the program, never
// from typed text.
ConsultaLista consultaAniversariantes(int mes);
// Appends the current row of a query over `agenda` (select *) in the birthday layout, the type shown
// as "Pessoa Física" for "f" in either case; the key is `código`.
LerLinha leitorAniversariantes(const Leitura &consulta);

// The year a birthday is exported in when the birth year is unknown or before 1900: a leap year, so that
// 29 February stays a date, and one every calendar program shows dates of.
inline constexpr int AnoAniversarioSemAno = 1904;
// The birthday of contact `codigo`, born on `nascimento`, as a yearly all-day event on the birth date
// (its month and day in AnoAniversarioSemAno when the year is unknown or before 1900), named
// "Aniversário de <nome>", its UID "aniversario-<código>@lumaro" so that exporting again matches it.
Compromisso compromissoAniversario(qint64 codigo, const QString &nome, const QDate &nascimento);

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
    void exportarIcal();

    Ui::frmaniversariantes *ui;
    std::unique_ptr<SaidaLista> m_saida;
};
