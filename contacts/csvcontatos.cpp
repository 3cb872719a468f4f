/*
 * Reads an address book in CSV form and turns each record into a contact. The constructor picks
 * the separator, reads the header record and gives each column a role; proximo yields contacts
 * only if some column can supply a name. Each call to proximo then takes one record from registro,
 * which may span several physical lines, and sorts its cells by role. Lines swallowed by a
 * mistaken quote go back to a queue that proximaLinha empties before reading on, so records keep
 * the order of the file.
 */
#include "csvcontatos.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>

namespace {

using Papel = LeitorCsv::Papel;

// Column names of the large webmails and desktop address books, in English and Portuguese,
// without accents and in lower case.
const QHash<QString, Papel> &nomesConhecidos()
{
    // Built once, on the first call. The keys must be spelt the way normalizado leaves a header
    // (lower case, no accents, no underscores), or the lookup in papelDe will not find them.
    static const QHash<QString, Papel> nomes = [] {
        QHash<QString, Papel> h;
        auto por = [&h](Papel papel, std::initializer_list<const char *> lista) {
            for (const char *nome : lista)
                h.insert(QString::fromUtf8(nome), papel);
        };
        por(Papel::Nome, {"name", "full name", "display name", "contact name", "nome completo", "nome de exibicao",
                          "nome para exibicao", "nome do contato"});
        por(Papel::Primeiro, {"first name", "given name", "nome", "primeiro nome"});
        por(Papel::Meio, {"middle name", "additional name", "segundo nome", "nome do meio"});
        por(Papel::Sobrenome, {"last name", "family name", "surname", "sobrenome", "ultimo nome"});
        por(Papel::Empresa, {"company", "organization", "organisation", "organization name", "organization 1 - name",
                             "empresa", "organizacao", "companhia"});
        por(Papel::Email, {"e-mail", "email", "e-mail address", "email address", "e-mail 1 - value", "e-mail 1",
                           "email 1", "primary email", "endereco de e-mail", "endereco de email", "e-mail 1 - valor"});
        por(Papel::Celular, {"mobile", "mobile phone", "mobile number", "cell phone", "cellular", "celular",
                             "telefone celular", "tel. celular", "telefone movel"});
        por(Papel::Telefone, {"phone", "telephone", "home phone", "business phone", "work phone", "other phone",
                              "primary phone", "telefone", "telefone residencial", "telefone comercial",
                              "outro telefone", "telefone principal"});
        por(Papel::Rua, {"street", "address", "home street", "home address", "business street", "work address",
                         "rua", "endereco", "rua residencial", "endereco residencial", "rua comercial",
                         "endereco comercial"});
        por(Papel::Bairro, {"extended address", "district", "neighborhood", "neighbourhood", "bairro"});
        por(Papel::Cidade, {"city", "home city", "business city", "work city", "cidade", "cidade residencial",
                            "cidade comercial"});
        por(Papel::Estado, {"state", "region", "home state", "business state", "work state", "estado", "uf",
                            "estado residencial", "estado comercial"});
        por(Papel::Cep, {"postal code", "zip", "zip code", "zipcode", "home postal code", "home zipcode",
                         "business postal code", "work zipcode", "cep", "cep residencial", "cep comercial",
                         "codigo postal"});
        por(Papel::Pais, {"country", "country/region", "home country", "home country/region",
                          "business country/region", "work country", "pais", "pais/regiao", "pais residencial",
                          "pais/regiao residencial", "pais/regiao comercial"});
        por(Papel::Nascimento, {"birthday", "birth date", "birthdate", "date of birth", "aniversario",
                                "data de nascimento", "nascimento"});
        por(Papel::AnoNascimento, {"birth year", "ano de nascimento"});
        por(Papel::MesNascimento, {"birth month", "mes de nascimento"});
        por(Papel::DiaNascimento, {"birth day", "dia de nascimento"});
        por(Papel::Notas, {"notes", "note", "comments", "anotacoes", "notas", "observacoes", "observacao"});
        por(Papel::Site, {"web page", "website", "web site", "website 1 - value", "web page 1", "home page",
                          "personal web page", "url", "pagina da web", "site", "pagina pessoal"});
        por(Papel::Grupo, {"categories", "category", "group membership", "labels", "groups", "group", "categorias",
                           "grupo", "grupos", "marcadores"});
        por(Papel::Cpf, {"cpf", "cnpj", "cpf/cnpj"});
        return h;
    }();
    return nomes;
}

QString normalizado(const QString &nome)
{
    // Form D splits an accented letter into its base and a mark, and the marks are then dropped:
    // "Aniversário" becomes "aniversario". Underscores turn into blanks before simplified, which
    // trims the ends and shrinks runs of blanks to one.
    QString t = nome.normalized(QString::NormalizationForm_D);
    t.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return t.toLower().replace(u'_', u' ').simplified();
}

// "5/17/1980" (month first) or "17/05/1980"; a four-digit year.
QDate dataComBarras(const QString &texto, bool mesPrimeiro)
{
    const QStringList partes = texto.split(QRegularExpression(QStringLiteral("[/.-]")));
    if (partes.size() != 3 || partes[2].size() != 4)
        return {};
    bool ok1 = false, ok2 = false, ok3 = false;
    int a = partes[0].toInt(&ok1);
    int b = partes[1].toInt(&ok2);
    const int ano = partes[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return {};
    // A part above 12 can only be the day, whatever the column's language says.
    if (a > 12 && b <= 12)
        mesPrimeiro = false;
    else if (b > 12 && a <= 12)
        mesPrimeiro = true;
    // When both parts are 12 or less, the order passed in decides: 5/4/1980 is 4 May with the
    // month first and 5 April otherwise. Two parts above 12, or a day the month lacks, give an
    // invalid date.
    return mesPrimeiro ? QDate(ano, a, b) : QDate(ano, b, a);
}

bool ehCelular(const QString &rotulo)
{
    // The match is by substring, so "Work Mobile" counts as well. An empty label, which is what a
    // phone without a label column gets, does not.
    const QString r = normalizado(rotulo);
    return r.contains(QLatin1String("mobile")) || r.contains(QLatin1String("cell")) || r.contains(QLatin1String("celular"));
}

QString primeiroGrupo(const QString &valor)
{
    // "* myContacts ::: Friends" gives "Friends". If no group is left the result is empty, and a
    // later group column can still fill the field.
    for (const QString &parte : valor.split(QRegularExpression(QStringLiteral(" ::: |;|,")))) {
        const QString grupo = parte.trimmed();
        // Google marks its own system groups with "* ".
        if (!grupo.isEmpty() && !grupo.startsWith(QLatin1String("* ")))
            return grupo;
    }
    return {};
}

} // namespace

// Tries numbered phones, then numbered addresses, then the table of known names; a header that
// matches none gets the default Coluna. mesPrimeiro may be null and is written only for a birth
// date column, so with several of them the last one decides for the whole file.
LeitorCsv::Coluna LeitorCsv::papelDe(const QString &nome, bool *mesPrimeiro)
{
    const QString n = normalizado(nome);
    static const QRegularExpression numerado(QStringLiteral("^(phone|telefone) (\\d+) - (value|valor|type|label|tipo|rotulo)$"));
    if (const auto m = numerado.match(n); m.hasMatch()) {
        const bool valor = m.captured(3) == QLatin1String("value") || m.captured(3) == QLatin1String("valor");
        // The key, such as "phone 1", is the same for "Phone 1 - Value" and "Phone 1 - Label". It
        // is how proximo finds the label that belongs to a number.
        return {valor ? Papel::TelefoneNumerado : Papel::Rotulo, m.captured(1) + u' ' + m.captured(2)};
    }
    static const QRegularExpression endereco(QStringLiteral("^(address|endereco) \\d+ - (.*)$"));
    QString procurado = n;
    if (const auto m = endereco.match(n); m.hasMatch()) {
        // Only the part after the number is looked up, so "Address 1 - City" gets the same role as
        // "City".
        procurado = m.captured(2);
        if (procurado == QLatin1String("po box"))
            return {};
    }
    const auto achado = nomesConhecidos().constFind(procurado);
    if (achado == nomesConhecidos().constEnd())
        return {};
    // The language of the header stands for the date order: "birthday" means month first, while
    // "data de nascimento" and "aniversario" mean day first.
    if (mesPrimeiro && *achado == Papel::Nascimento)
        *mesPrimeiro = !procurado.contains(QLatin1String("nascimento")) && procurado != QLatin1String("aniversario");
    return {*achado, {}};
}

LeitorCsv::LeitorCsv(QIODevice &entrada) : m_linhas(entrada, LimiteRegistro)
{
    // The separator is the one the header uses most, outside quotes.
    const QByteArray inicio = entrada.peek(64 * 1024);
    // peek leaves the bytes in the input, so registro still reads the header from its start. A
    // doubled quote flips aspas twice and so changes nothing.
    qsizetype virgulas = 0;
    qsizetype pontosEVirgulas = 0;
    bool aspas = false;
    for (const char c : inicio) {
        if (c == '"')
            aspas = !aspas;
        else if (!aspas && (c == '\n' || c == '\r'))
            break;
        else if (!aspas && c == ',')
            ++virgulas;
        else if (!aspas && c == ';')
            ++pontosEVirgulas;
    }
    // A tie gives the comma, as does a header with a single column and no separator. This must be
    // set before registro is called, which splits by it.
    m_separador = pontosEVirgulas > virgulas ? ';' : ',';

    QList<QByteArray> campos;
    int linha = 0;
    bool inteiro = true;
    // m_colunas is still empty here, so registro cannot compare the number of fields with the
    // header. A header that is cut or has a broken quote leaves no columns behind.
    if (!registro(campos, linha, inteiro) || !inteiro)
        return;
    for (const QByteArray &campo : campos) {
        const Coluna coluna = papelDe(decodificar(campo), &m_mesPrimeiro);
        m_colunas << coluna;
        m_valido = m_valido || coluna.papel == Papel::Nome || coluna.papel == Papel::Primeiro
                   || coluna.papel == Papel::Sobrenome || coluna.papel == Papel::Empresa;
    }
}

bool LeitorCsv::proximaLinha(Linha &linha)
{
    // Returned lines keep the number and the cut mark they had when first read, so a record made
    // from them still reports its true line.
    if (!m_devolvidas.isEmpty()) {
        linha = m_devolvidas.takeFirst();
        return true;
    }
    if (!m_linhas.proxima(linha.bytes, linha.cortada))
        return false;
    linha.numero = m_linhas.numero();
    return true;
}

// Splits one record into campos and returns false only when there is no line to start from. If
// inteiro comes back false, campos holds whatever was split so far, and neither caller uses it.
bool LeitorCsv::registro(QList<QByteArray> &campos, int &linha, bool &inteiro)
{
    campos.clear();
    inteiro = true;
    Linha fisica;
    if (!proximaLinha(fisica))
        return false;
    linha = fisica.numero;
    QList<Linha> seguintes; // the lines a quoted field went on over
    QByteArray campo;
    // Counts every field, even those past LimiteCampos that campos no longer takes, so that the
    // comparison with the header below sees the real number.
    int quantos = 1;
    bool aspas = false;
    // aposAspas holds only for the byte right after a closing quote. textoAposAspas remembers for
    // the rest of the record that such a byte was not a separator, as the c in "ab"c.
    bool aposAspas = false;
    bool textoAposAspas = false;
    qsizetype tamanho = 0;
    for (;;) {
        inteiro = inteiro && !fisica.cortada;
        tamanho += fisica.bytes.size();
        const QByteArray &bytes = fisica.bytes;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (aspas) {
                if (c != '"') {
                    campo += c;
                } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    // Two quotes inside a quoted field stand for one, and the extra step of i
                    // skips the second.
                    campo += '"', ++i;
                } else {
                    aspas = false;
                    aposAspas = true;
                    // Jumps over the reset at the end of the loop body; without it the next byte
                    // would never see aposAspas set.
                    continue;
                }
            } else {
                textoAposAspas = textoAposAspas || (aposAspas && c != m_separador);
                // A quote opens a quoted field only while the field is empty. Further in, as in 5"
                // tube, it is ordinary text.
                if (c == '"' && campo.isEmpty()) {
                    aspas = true;
                } else if (c == m_separador) {
                    ++quantos;
                    if (campos.size() < LimiteCampos)
                        campos << campo;
                    campo.clear();
                } else {
                    campo += c;
                }
            }
            aposAspas = false;
        }
        if (!aspas)
            break;
        // A quoted field goes on over the line break.
        if (tamanho > LimiteRegistro || !proximaLinha(fisica))
            break;
        // Each continuation line is kept whole, so that it can be handed back if the quote proves
        // to be a mistake.
        seguintes.append(fisica);
        campo += '\n';
    }
    // The loop can also end with aspas still true, at the size limit or the end of the input. The
    // last field is added all the same, and the checks below judge the record.
    if (campos.size() < LimiteCampos)
        campos << campo;
    // With a single line there is nothing to hand back. Only an open quote or a cut line spoils it
    // here; text after a closing quote is accepted, so "ab"c reads as abc.
    if (seguintes.isEmpty()) {
        inteiro = inteiro && !aspas;
        return true;
    }
    // A quote that never closes, or closes where no record could end (text right after it, more
    // fields than the header has), is a quote opened by mistake: its field ends with its line, which
    // alone is unreadable, and the lines after it are records of their own. Lines are read again only
    // as far as the file has given bytes, so a hostile file cannot make reading quadratic.
    const bool impossivel = aspas || textoAposAspas || (!m_colunas.isEmpty() && quantos > m_colunas.size());
    if (!impossivel)
        return true;
    inteiro = false;
    qint64 bytes = 0;
    for (const Linha &l : std::as_const(seguintes))
        bytes += l.bytes.size();
    // Past this allowance the swallowed lines are not queued again and are lost together with the
    // unreadable record.
    if (m_bytesDevolvidos + bytes > m_linhas.lidos() + 4 * LimiteRegistro)
        return true;
    m_bytesDevolvidos += bytes;
    // The lines go in front of those still waiting, because they stand earlier in the file; they
    // may themselves have come from this queue.
    m_devolvidas = std::move(seguintes) + m_devolvidas;
    return true;
}

// Returning true does not mean that the contact can be used: an unreadable record also returns
// true, with just its line number filled in, so that reading can go on with the next one.
bool LeitorCsv::proximo(ContatoLido &contato)
{
    QList<QByteArray> campos;
    bool inteiro = true;
    int linha = 0;
    for (;;) {
        if (!m_valido || !registro(campos, linha, inteiro))
            return false;
        // Blank lines are no entries.
        if (inteiro && std::all_of(campos.cbegin(), campos.cend(), [](const QByteArray &c) { return c.trimmed().isEmpty(); }))
            continue;
        break;
    }
    // Clears what an earlier call left in the same object. Most fields below are filled only while
    // empty, so old values would otherwise win over new ones.
    contato = ContatoLido();
    contato.linha = linha;
    if (!inteiro)
        return true;

    DadosContato &d = contato.dados;
    QString nome, primeiro, meio, sobrenome, empresa;
    QStringList celulares, telefones, notas;
    QString ano, mes, dia;
    QHash<QString, QString> rotulos;
    // Labels are gathered in a pass of their own, since a label column may stand before or after
    // its number. Both loops stop at the shorter of record and header: missing cells stay empty
    // and surplus ones are ignored.
    for (qsizetype i = 0; i < campos.size() && i < m_colunas.size(); ++i)
        if (m_colunas[i].papel == Papel::Rotulo)
            rotulos.insert(m_colunas[i].chave, decodificar(campos[i]));
    // The first column with text wins, in the order of the file: with "Home City" before "Business
    // City", the second counts only if the first is empty.
    auto primeiroDe = [](QString &destino, const QString &valor) {
        if (destino.isEmpty())
            destino = valor;
    };
    for (qsizetype i = 0; i < campos.size() && i < m_colunas.size(); ++i) {
        const Coluna &coluna = m_colunas[i];
        if (coluna.papel == Papel::Nenhum || coluna.papel == Papel::Rotulo)
            continue;
        const QString valor = decodificar(campos[i]).trimmed();
        if (valor.isEmpty())
            continue;
        // Google puts several values in one cell.
        const QString unico = valor.section(QStringLiteral(" ::: "), 0, 0).trimmed();
        // E-mail, phones and site take unico, so a cell "111 ::: 222" gives 111. The other texts
        // keep the whole cell.
        switch (coluna.papel) {
        case Papel::Nome: primeiroDe(nome, valor); break;
        case Papel::Primeiro: primeiroDe(primeiro, valor); break;
        case Papel::Meio: primeiroDe(meio, valor); break;
        case Papel::Sobrenome: primeiroDe(sobrenome, valor); break;
        case Papel::Empresa: primeiroDe(empresa, valor); break;
        case Papel::Email: primeiroDe(d.email, unico); break;
        case Papel::Celular: celulares << unico; break;
        case Papel::Telefone: telefones << unico; break;
        case Papel::TelefoneNumerado:
            (ehCelular(rotulos.value(coluna.chave)) ? celulares : telefones) << unico;
            break;
        case Papel::Rua: primeiroDe(d.endereco, valor); break;
        case Papel::Bairro: primeiroDe(d.bairro, valor); break;
        case Papel::Cidade: primeiroDe(d.cidade, valor); break;
        case Papel::Estado: primeiroDe(d.estado, valor); break;
        case Papel::Cep: primeiroDe(d.cep, valor); break;
        case Papel::Pais: primeiroDe(d.pais, valor); break;
        case Papel::Nascimento:
            if (d.nascimento.isEmpty()) {
                // dataComBarras has to choose between day and month, so it is asked only when
                // lerDataContato finds no valid date.
                QDate data = lerDataContato(valor.toLatin1());
                if (!data.isValid())
                    data = dataComBarras(valor, m_mesPrimeiro);
                d.nascimento = textoData(data, false);
            }
            break;
        case Papel::AnoNascimento: primeiroDe(ano, valor); break;
        case Papel::MesNascimento: primeiroDe(mes, valor); break;
        case Papel::DiaNascimento: primeiroDe(dia, valor); break;
        case Papel::Notas: notas << valor; break;
        case Papel::Site: primeiroDe(d.site, unico); break;
        case Papel::Grupo: primeiroDe(d.grupo, primeiroGrupo(valor)); break;
        case Papel::Cpf: primeiroDe(d.cpf, valor); break;
        case Papel::Nenhum:
        case Papel::Rotulo: break;
        }
    }
    // The separate columns count only if no date column filled the field, and a missing year
    // becomes AnoSemAno. A month written as a word converts to 0, which makes the date invalid.
    if (d.nascimento.isEmpty() && !mes.isEmpty() && !dia.isEmpty()) {
        const QDate data(ano.isEmpty() ? AnoSemAno : ano.toInt(), mes.toInt(), dia.toInt());
        d.nascimento = textoData(data, false);
    }
    d.adicionais = notas.join(u'\n');
    // Taken out of the list, so that the same number cannot be used again as the telephone.
    if (!celulares.isEmpty())
        d.celular = celulares.takeFirst();
    // Without a landline a second mobile fills in: mobiles A and B give celular A and telefone B.
    // value(0) is empty when none is left.
    d.telefone = !telefones.isEmpty() ? telefones.first() : celulares.value(0);
    QStringList partes;
    for (const QString *parte : {&primeiro, &meio, &sobrenome})
        if (!parte->isEmpty())
            partes << *parte;
    // A full name wins over the joined parts, and the company is the last resort.
    d.nome = !nome.isEmpty() ? nome : !partes.isEmpty() ? partes.join(u' ') : empresa;
    // False only when the company alone supplied the name. A record with both a person and a
    // company remains a person, and so does one with no name at all.
    d.pessoaFisica = !(nome.isEmpty() && partes.isEmpty() && !empresa.isEmpty());
    contato.legivel = temNome(d.nome);
    return true;
}
