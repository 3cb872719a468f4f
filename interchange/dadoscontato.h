#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A contact as a person types it in the editor, before it is stored.
struct DadosContato
{
    QString nome;
    QString grupo;
    QString cpf;
    QString nascimento; // "dd/mm/yyyy" as shown, or "" for none
    QString pais;
    QString estado;
    QString cidade;
    QString bairro;
    QString endereco;
    QString cep;      // stored in `tel`
    QString telefone; // stored in `tel2`
    QString celular;  // stored in `cel`
    QString site;
    QString email;
    QString local; // path of the photo file, kept as it is
    QString adicionais;
    bool pessoaFisica = true;
};

// The order of every contact list: the name's dictionary order, and namesakes in the order they were
// added, so that both engines give the same list; the name index serves it whole.
inline constexpr char OrdemDosContatos[] = "ordem_nome, \"código\"";

// The stored text of one column of `agenda` from what the editor shows for it ("tipo" as "f" or
// "j"): `nome` trimmed, `local` and `tipo` as they are, the birth date as "yyyy/mm/dd", every other
// text trimmed with one blank appended. False, with `erro` set, for a birth date that is no date.
bool codificarCampo(const QString &coluna, QString tela, QString &valor, QString &erro);

// Column and stored text of every field of `agenda`, in the order the editor writes them. Empty, with
// `erro` set, when the birth date is no calendar date. Texts handed over are encoded in their own buffers.
QList<QPair<QString, QString>> camposContato(DadosContato contato, QString &erro);
