/*
 * Turns a CSV export of an address book into contacts, one for each record that is not blank. The
 * constructor picks separator and charset from the first bytes, reads the header record and gives
 * each column a role; proximo() then sends the cells of a record to fields by column position.
 * Values without a field gather in a SemCampo and end in the notes. The header must be read first,
 * because registro() measures later records against m_colunas. Lines that a stray quote swallowed
 * wait in m_devolvidas and are read before new ones.
 */
#include "csvcontatos.h"

#include "textos.h"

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
    // Built once, on the first call. The keys must have the form normalizado() gives, lower case,
    // no accents, no underscores, single spaces, or the lookup in papelDe() never finds them. A
    // name listed twice would keep the last role inserted.
    static const QHash<QString, Papel> nomes = [] {
        QHash<QString, Papel> h;
        auto por = [&h](Papel papel, std::initializer_list<const char *> lista) {
            for (const char *nome : lista)
                h.insert(QString::fromUtf8(nome), papel);
        };
        por(Papel::Nome, {"name", "full name", "display name", "contact name", "nome completo", "nome de exibicao",
                          "nome para exibicao", "nome do contato"});
        por(Papel::Prefixo, {"name prefix", "prefix", "prefixo"});
        // "nome" alone counts as a first name, since it often stands beside "sobrenome". A file
        // with nothing but "nome" loses nothing by it: proximo() builds the full name from
        // whichever parts are filled.
        por(Papel::Primeiro, {"first name", "given name", "nome", "primeiro nome"});
        por(Papel::Meio, {"middle name", "additional name", "segundo nome", "nome do meio"});
        por(Papel::Sobrenome, {"last name", "family name", "surname", "sobrenome", "ultimo nome"});
        por(Papel::Sufixo, {"name suffix", "suffix", "sufixo"});
        por(Papel::Empresa, {"company", "organization", "organisation", "organization name", "empresa", "organizacao", "companhia"});
        // Many columns may share this role. The first filled one in the order of the file takes
        // the field, and the later ones go to the notes.
        por(Papel::Email, {"e-mail", "email", "e-mail address", "email address",  "e-mail 1",
                           "email 1", "primary email", "endereco de e-mail", "endereco de email",
                           "e-mail 2 address", "e-mail 3 address", "e-mail 2", "e-mail 3", "email 2", "email 3",
                           "secondary email", "endereco de email 2", "endereco de email 3", "endereco de e-mail 2",
                           "endereco de e-mail 3"});
        por(Papel::Celular, {"mobile", "mobile phone", "mobile number", "cell phone", "cellular", "celular",
                             "telefone celular", "tel. celular", "telefone movel"});
        // Fax and pager columns share the role of the phones; what tells them apart later is the
        // label papelDe() makes from the column name.
        por(Papel::Telefone, {"phone", "telephone", "home phone", "business phone", "work phone", "other phone",
                              "primary phone", "telefone", "telefone residencial", "telefone comercial",
                              "outro telefone", "telefone principal", "business phone 2", "home phone 2",
                              "telefone comercial 2", "telefone residencial 2", "fax", "business fax", "home fax",
                              "other fax", "fax comercial", "fax residencial", "outro fax", "pager"});
        por(Papel::Rua, {"street", "address", "home street", "home address", "business street", "work address",
                         "other street", "rua", "endereco", "rua residencial", "endereco residencial", "rua comercial",
                         "endereco comercial", "outra rua"});
        // The second street line of an address is read as its district, so "home street 2" fills
        // the district of the "home" address.
        por(Papel::Bairro, {"extended address", "district", "neighborhood", "neighbourhood", "bairro", "home street 2",
                            "business street 2", "other street 2"});
        por(Papel::CaixaPostal, {"po box", "home po box", "business po box", "other po box", "caixa postal"});
        por(Papel::Cidade, {"city", "home city", "business city", "work city", "other city", "cidade",
                            "cidade residencial", "cidade comercial", "outra cidade"});
        por(Papel::Estado, {"state", "region", "home state", "business state", "work state", "other state", "estado",
                            "uf", "estado residencial", "estado comercial", "outro estado"});
        por(Papel::Cep, {"postal code", "zip", "zip code", "zipcode", "home postal code", "home zipcode",
                         "business postal code", "work zipcode", "other postal code", "cep", "cep residencial",
                         "cep comercial", "codigo postal", "outro cep"});
        por(Papel::Pais, {"country", "country/region", "home country", "home country/region",
                          "business country/region", "work country", "other country/region", "pais", "pais/regiao",
                          "pais residencial", "pais/regiao residencial", "pais/regiao comercial", "outro pais/regiao"});
        por(Papel::Nascimento, {"birthday", "birth date", "birthdate", "date of birth", "aniversario",
                                "data de nascimento", "nascimento"});
        por(Papel::AnoNascimento, {"birth year", "ano de nascimento"});
        por(Papel::MesNascimento, {"birth month", "mes de nascimento"});
        por(Papel::DiaNascimento, {"birth day", "dia de nascimento"});
        por(Papel::Notas, {"notes", "note", "comments", "anotacoes", "notas", "observacoes", "observacao"});
        por(Papel::Site, {"web page", "website", "web site",  "web page 1", "home page",
                          "personal web page", "url", "pagina da web", "site", "pagina pessoal"});
        por(Papel::Grupo, {"categories", "category", "group membership", "labels", "groups", "group", "categorias",
                           "grupo", "grupos", "marcadores"});
        por(Papel::Cpf, {"cpf", "cnpj", "cpf/cnpj"});
        // Kept by other means (the name, the picture's web address, a fixed default), or bookkeeping.
        por(Papel::Nenhum, {"file as", "photo", "initials", "e-mail display name", "e-mail 2 display name",
                            "e-mail 3 display name", "e-mail type", "e-mail 2 type", "e-mail 3 type", "priority",
                            "sensitivity", "private", "formatted", "prioridade", "sensibilidade", "particular",
                            "iniciais", "arquivar como"});
        return h;
    }();
    return nomes;
}

// Columns without a field that name what they hold, with their label in the notes.
const QHash<QString, QPair<SemCampo::Tipo, const char *>> &extrasConhecidos()
{
    // papelDe() searches this table before nomesConhecidos(), so a name present in both would be
    // kept as a note. The labels are UTF-8 literals and have to be decoded as such.
    static const QHash<QString, QPair<SemCampo::Tipo, const char *>> extras = [] {
        QHash<QString, QPair<SemCampo::Tipo, const char *>> h;
        auto por = [&h](SemCampo::Tipo tipo, const char *rotulo, std::initializer_list<const char *> lista) {
            for (const char *nome : lista)
                h.insert(QString::fromUtf8(nome), {tipo, rotulo});
        };
        por(SemCampo::Apelido, "Apelido", {"nickname", "apelido"});
        por(SemCampo::Cargo, "Cargo", {"job title", "cargo", "organization title", "titulo do cargo"});
        por(SemCampo::Departamento, "Departamento", {"department", "departamento", "organization department"});
        por(SemCampo::Data, "Aniversário de casamento", {"anniversary", "aniversario de casamento"});
        por(SemCampo::Mensageiro, "Mensageiro", {"im address", "im", "mensageiro", "endereco de mi"});
        por(SemCampo::Outro, "Cônjuge", {"spouse", "conjuge"});
        por(SemCampo::Outro, "Sexo", {"gender", "sexo"});
        return h;
    }();
    return extras;
}

// Brings a header name to the form of the table keys: "Endereço_Residencial" becomes "endereco
// residencial".
QString normalizado(const QString &nome)
{
    // Decomposition splits an accented letter into its base letter and a combining mark. Without
    // it the next line would find no marks to remove and "ç" would never match "c".
    QString t = nome.normalized(QString::NormalizationForm_D);
    t.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return t.toLower().replace(u'_', u' ').simplified();
}

// "5/17/1980" (month first) or "17/05/1980"; a four-digit year.
QDate dataComBarras(const QString &texto, bool mesPrimeiro)
{
    // Dots and hyphens separate as well as slashes. The year has to be the last part, so
    // "1980-05-17" is refused here because its last part has two characters.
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
    // "5/17/1980" has b = 17, so the month comes first whatever was asked; "4/5/1980" is 5 April
    // or 4 May as the caller says. When both parts exceed 12, or the day does not exist, QDate
    // itself is invalid, and callers must test for that.
    return mesPrimeiro ? QDate(ano, a, b) : QDate(ano, b, a);
}

// The groups a cell names, Google's own system groups ("* myContacts") left out.
QStringList gruposDe(const QString &valor)
{
    QStringList grupos;
    // Commas and semicolons divide groups too, so a cell "Amigos, Trabalho ::: * myContacts" gives
    // "Amigos" and "Trabalho".
    for (const QString &parte : valor.split(QRegularExpression(QStringLiteral(" ::: |;|,")))) {
        const QString grupo = parte.trimmed();
        if (!grupo.isEmpty() && !grupo.startsWith(QLatin1String("* ")))
            grupos << grupo;
    }
    return grupos;
}

// The parts of one address, in the order of its columns' roles.
struct Endereco
{
    // The same key as in Coluna; proximo() uses it to bring together the cells of one address,
    // wherever their columns stand.
    QString chave;
    // The order has to agree with indice(), and it is also the order in which a further address is
    // written out in the notes.
    QString partes[7]; // street, district, PO box, city, state, postal code, country

    static int indice(Papel papel)
    {
        switch (papel) {
        case Papel::Rua: return 0;
        case Papel::Bairro: return 1;
        case Papel::CaixaPostal: return 2;
        case Papel::Cidade: return 3;
        case Papel::Estado: return 4;
        case Papel::Cep: return 5;
        // Stands for the country, but any other role would land here too, so callers must pass
        // address roles only.
        default: return 6;
        }
    }
    bool vazio() const
    {
        return std::all_of(std::begin(partes), std::end(partes), [](const QString &p) { return p.isEmpty(); });
    }
};

} // namespace

namespace {

// The place of an address a column's name tells: "home street" is "home", "rua comercial" "comercial".
QString lugarDoEndereco(const QString &nome)
{
    // The space after the word makes it match as a whole word only.
    for (const char *lugar : {"home", "business", "work", "other"})
        if (nome.startsWith(QLatin1String(lugar) + u' '))
            return QString::fromLatin1(lugar);
    for (const char *lugar : {"residencial", "comercial"})
        if (nome.endsWith(u' ' + QLatin1String(lugar)))
            return QString::fromLatin1(lugar);
    // Covers "outra rua" and "outro cep" alike, giving them the same key as "other street". The
    // gender of the Portuguese word must not split one address in two.
    return nome.startsWith(QLatin1String("outr")) ? QStringLiteral("other") : QString();
}

// These are the roles that Endereco::indice() can place; a new address role has to be added to
// both, and to the cases in proximo().
bool ehEndereco(Papel papel)
{
    return papel == Papel::Rua || papel == Papel::Bairro || papel == Papel::CaixaPostal || papel == Papel::Cidade
           || papel == Papel::Estado || papel == Papel::Cep || papel == Papel::Pais;
}

LeitorCsv::Coluna coluna(Papel papel, const QString &chave = {}, const QString &rotulo = {},
                         SemCampo::Tipo tipo = SemCampo::Outro)
{
    return {papel, chave, rotulo, tipo};
}

// The key comes last because only numbered columns have one; the others take their whole label
// from the column.
LeitorCsv::Coluna extra(SemCampo::Tipo tipo, const QString &rotulo, const QString &chave = {})
{
    return coluna(Papel::Extra, chave, rotulo, tipo);
}

} // namespace

// Tries the numbered pattern first, then the table of extras, then the table of names; a name
// found nowhere still becomes an extra, so its values reach the notes. It calls itself for the
// part of a numbered address.
LeitorCsv::Coluna LeitorCsv::papelDe(const QString &nome, bool *mesPrimeiro)
{
    const QString n = normalizado(nome);
    // Google numbers the values of a kind, each with its label: "Phone 2 - Value", "Phone 2 - Label".
    static const QRegularExpression numerado(QStringLiteral(
        "^(phone|telefone|e-mail|email|website|site|address|endereco|im|relation|event|evento|organization|organizacao)"
        " (\\d+) - (.*)$"));
    // The pattern runs on the normalized name: "E-mail 1 - Value" gives the type "e-mail", the
    // number "1" and the field "value".
    if (const auto m = numerado.match(n); m.hasMatch()) {
        QString tipo = m.captured(1);
        // One spelling for each type lets the tests below, and the "address " prefix tested in
        // proximo(), work for both languages: "Telefone 1 - Valor" gets the key "phone 1".
        for (const auto &[de, para] : {std::pair{"telefone", "phone"}, {"email", "e-mail"}, {"site", "website"},
                                        {"endereco", "address"}, {"evento", "event"}, {"organizacao", "organization"}})
            if (tipo == QLatin1String(de))
                tipo = QString::fromLatin1(para);
        const QString chave = tipo + u' ' + m.captured(2);
        const QString campo = m.captured(3);
        const bool valor = campo == QLatin1String("value") || campo == QLatin1String("valor");
        const bool rotulo = campo == QLatin1String("label") || campo == QLatin1String("rotulo")
                            || campo == QLatin1String("type") || campo == QLatin1String("tipo");
        if (tipo == QLatin1String("address")) {
            if (rotulo)
                return coluna(Papel::Rotulo, chave);
            // The part is looked up like a plain column, so "street" gives the street role. The
            // numbered key replaces any place found there, and a part that is no address role is
            // ignored instead of being noted.
            const Coluna parte = papelDe(campo);
            return coluna(ehEndereco(parte.papel) ? parte.papel : Papel::Nenhum, chave);
        }
        // The number is not kept for organizations: a second company name meets the first in
        // proximo() and goes to the notes.
        if (tipo == QLatin1String("organization")) {
            if (campo == QLatin1String("name") || campo == QLatin1String("nome"))
                return coluna(Papel::Empresa);
            if (campo == QLatin1String("title") || campo == QLatin1String("cargo"))
                return extra(SemCampo::Cargo, QStringLiteral("Cargo"));
            if (campo == QLatin1String("department") || campo == QLatin1String("departamento"))
                return extra(SemCampo::Departamento, QStringLiteral("Departamento"));
            return rotulo ? Coluna{} : extra(SemCampo::Outro, nome.trimmed());
        }
        if (tipo == QLatin1String("im")) {
            // The service names an address of instant messaging; its type says only home or work.
            if (campo == QLatin1String("service") || campo == QLatin1String("protocol"))
                return coluna(Papel::Rotulo, chave);
            return valor ? extra(SemCampo::Mensageiro, QStringLiteral("Mensageiro"), chave) : Coluna{};
        }
        if (rotulo)
            return coluna(Papel::Rotulo, chave);
        // A numbered field that is neither value nor label is kept under its full header name.
        if (!valor)
            return extra(SemCampo::Outro, nome.trimmed());
        if (tipo == QLatin1String("phone"))
            return coluna(Papel::TelefoneNumerado, chave, QStringLiteral("Telefone"));
        if (tipo == QLatin1String("e-mail"))
            return coluna(Papel::Email, chave, QStringLiteral("E-mail"));
        if (tipo == QLatin1String("website"))
            return coluna(Papel::Site, chave, QStringLiteral("Site"));
        if (tipo == QLatin1String("event"))
            return extra(SemCampo::Data, QStringLiteral("Data comemorativa"), chave);
        // Only "relation" is left at this point. The kind of relation comes from the label cell,
        // so a label "Spouse" makes the note "Relação (Spouse)".
        return extra(SemCampo::Outro, QStringLiteral("Relação"), chave);
    }
    if (const auto achado = extrasConhecidos().constFind(n); achado != extrasConhecidos().constEnd())
        return extra(achado->first, QString::fromUtf8(achado->second));
    const auto achado = nomesConhecidos().constFind(n);
    if (achado == nomesConhecidos().constEnd())
        return extra(SemCampo::Outro, nome.trimmed()); // kept under the name the file gives it
    // English names such as "birthday" or "date of birth" mean month first, the Portuguese ones
    // day first. This settles "4/5/1980", where both readings are possible.
    if (mesPrimeiro && *achado == Papel::Nascimento)
        *mesPrimeiro = !n.contains(QLatin1String("nascimento")) && n != QLatin1String("aniversario");
    switch (*achado) {
    // A plain phone column has no label cell, so its name is the only hint of the kind of number.
    // Numbered phones get their label for each record in proximo().
    case Papel::Celular:
    case Papel::Telefone: return coluna(*achado, {}, rotuloTelefone({n}));
    case Papel::Email: return coluna(*achado, {}, rotuloComLugar(QStringLiteral("E-mail"), {n}));
    case Papel::Site: return coluna(*achado, {}, QStringLiteral("Site"));
    // The place is the key that joins "home street" and "home city" into one address.
    default: return coluna(*achado, ehEndereco(*achado) ? lugarDoEndereco(n) : QString());
    }
}

LeitorCsv::LeitorCsv(QIODevice &entrada) : m_linhas(entrada, LimiteRegistro)
{
    // The separator is the one the header uses most, outside quotes; a tie goes to the comma.
    QByteArray inicio = entrada.peek(64 * 1024);
    // The bytes were only peeked, so they stay in the device and registro() can still read the
    // header from them below.
    qsizetype contagem[3] = {}; // ',', ';', tab
    bool aspas = false;
    // A doubled quote flips the state twice and so changes nothing. A line break inside a quoted
    // column name does not end the count.
    for (const char c : std::as_const(inicio)) {
        if (c == '"')
            aspas = !aspas;
        else if (!aspas && (c == '\n' || c == '\r'))
            break;
        else if (!aspas && (c == ',' || c == ';' || c == '\t'))
            ++contagem[c == ',' ? 0 : c == ';' ? 1 : 2];
    }
    // A tab must beat both others, a semicolon only the comma. Two commas and two semicolons give
    // the comma, and so does a header with a single column.
    m_separador = contagem[2] > qMax(contagem[0], contagem[1]) ? '\t' : contagem[1] > contagem[0] ? ';' : ',';

    // A sample that ends inside a line may end inside a character.
    if (inicio.size() == 64 * 1024)
        inicio.truncate(inicio.lastIndexOf('\n') + 1);
    // A full sample without any line break was emptied above, and empty bytes count as valid
    // UTF-8, so no charset is guessed then. The choice made here serves the whole file; bytes
    // after the sample are not looked at.
    if (!inicio.isValidUtf8())
        m_charset = charsetProvavel(inicio);

    QList<QByteArray> campos;
    int linha = 0;
    bool inteiro = true;
    // m_colunas is still empty, which switches off the field count check in registro(). With no
    // header, or a broken one, m_valido stays false and proximo() ends at once.
    if (!registro(campos, linha, inteiro) || !inteiro)
        return;
    // Ignored columns get an entry too, because cells and columns are paired by position.
    for (const QByteArray &campo : campos) {
        const Coluna coluna = papelDe(decodificar(campo, m_charset), &m_mesPrimeiro);
        m_colunas << coluna;
        // A company column is enough, since a company can serve as the name of the contact. A
        // middle name or an e-mail alone is not.
        m_valido = m_valido || coluna.papel == Papel::Nome || coluna.papel == Papel::Primeiro
                   || coluna.papel == Papel::Sobrenome || coluna.papel == Papel::Empresa;
    }
}

bool LeitorCsv::proximaLinha(Linha &linha)
{
    // Returned lines come before unread ones, which keeps the order of the file. They carry their
    // own number and cut mark, so later records still report the right line.
    if (!m_devolvidas.isEmpty()) {
        linha = m_devolvidas.takeFirst();
        return true;
    }
    if (!m_linhas.proxima(linha.bytes, linha.cortada))
        return false;
    linha.numero = m_linhas.numero();
    return true;
}

// Returns false only when no line is left. A broken record returns true with `inteiro` false, so
// reading can go on after it. The bytes "a ""b""";c with ";" as separator give the two fields a
// "b" and c.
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
    // Starts at one because a record has one more field than separators. It also counts fields
    // past LimiteCampos, which `campos` does not hold.
    int quantos = 1;
    bool aspas = false;
    bool aposAspas = false;
    bool textoAposAspas = false;
    qsizetype tamanho = 0;
    for (;;) {
        // One cut line spoils the whole record, whichever of its lines it is.
        inteiro = inteiro && !fisica.cortada;
        tamanho += fisica.bytes.size();
        const QByteArray &bytes = fisica.bytes;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (aspas) {
                if (c != '"') {
                    campo += c;
                } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    // Takes both quotes of the pair and writes one; without the extra step the
                    // second would close the field.
                    campo += '"', ++i;
                } else {
                    aspas = false;
                    aposAspas = true;
                    // Leaves out the reset at the end of the loop, so that the next byte is known
                    // to follow a closing quote.
                    continue;
                }
            } else {
                // This matters only for a record that spans lines. On a single line, "a"b is
                // accepted and read as ab.
                textoAposAspas = textoAposAspas || (aposAspas && c != m_separador);
                // A quote opens a field only at its start; in 5" pipe it is plain text.
                if (c == '"' && campo.isEmpty()) {
                    aspas = true;
                } else if (c == m_separador) {
                    ++quantos;
                    // Fields past the limit are scanned but not stored, which bounds the memory a
                    // single record takes.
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
        // The line is kept whole besides being parsed, so it can be given back if the quote proves
        // to be a mistake.
        seguintes.append(fisica);
        campo += '\n';
    }
    // The last field has no separator after it. An empty line therefore gives one empty field,
    // which proximo() takes for blank.
    if (campos.size() < LimiteCampos)
        campos << campo;
    if (seguintes.isEmpty()) {
        // There are no further lines to give back, so only a quote still open, or a cut line,
        // makes the record broken.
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
    // All bytes given back may not exceed the bytes read so far plus 4 MiB. Past that the joined
    // lines stay part of the one unreadable record.
    if (m_bytesDevolvidos + bytes > m_linhas.lidos() + 4 * LimiteRegistro)
        return true;
    m_bytesDevolvidos += bytes;
    // They go in front of the lines still waiting, because they were taken from before them.
    m_devolvidas = std::move(seguintes) + m_devolvidas;
    return true;
}

// Goes over the cells twice, first for the labels and then for the values, and settles name,
// address and group after that, when every cell is known. A record without a usable name is still
// returned, marked by `legivel`.
bool LeitorCsv::proximo(ContatoLido &contato)
{
    QList<QByteArray> campos;
    bool inteiro = true;
    int linha = 0;
    for (;;) {
        // A record of nothing but separators counts as blank too and is passed over. A broken one
        // is not, so that its line can be reported.
        if (!m_valido || !registro(campos, linha, inteiro))
            return false;
        // Blank lines are no entries.
        if (inteiro && std::all_of(campos.cbegin(), campos.cend(), [](const QByteArray &c) { return c.trimmed().isEmpty(); }))
            continue;
        break;
    }
    // Clears what the previous record left, since a broken record returns with nothing but its
    // line number set.
    contato = ContatoLido();
    contato.linha = linha;
    if (!inteiro)
        return true;

    DadosContato &d = contato.dados;
    QString nome, prefixo, primeiro, meio, sobrenome, sufixo, empresa;
    QStringList notas, grupos;
    QList<Endereco> enderecos;
    SemCampo semCampo;
    QString ano, mes, dia;
    QHash<QString, QString> rotulos;
    // Labels are gathered first so that a label column may stand after its value. Cells beyond the
    // header's columns are ignored, and a short record simply lacks its last cells.
    for (qsizetype i = 0; i < campos.size() && i < m_colunas.size(); ++i)
        if (m_colunas[i].papel == Papel::Rotulo)
            rotulos.insert(m_colunas[i].chave, decodificar(campos[i], m_charset).trimmed());
    // The first filled column wins; a later value for the same part is not kept.
    auto primeiroDe = [](QString &destino, const QString &valor) {
        if (destino.isEmpty())
            destino = valor;
    };
    auto lerData = [this](const QString &valor) {
        const QDate data = Textos::lerDataContato(valor.toLatin1());
        // The slash form gets its turn only when the shared reader finds no valid date, and it
        // follows the order the header's language set.
        return data.isValid() ? data : dataComBarras(valor, m_mesPrimeiro);
    };
    // Outlook writes "0/0/00" for no date.
    auto semData = [](const QString &valor) { return !valor.contains(QRegularExpression(QStringLiteral("[1-9]"))); };
    for (qsizetype i = 0; i < campos.size() && i < m_colunas.size(); ++i) {
        const Coluna &c = m_colunas[i];
        if (c.papel == Papel::Nenhum || c.papel == Papel::Rotulo)
            continue;
        const QString valor = decodificar(campos[i], m_charset).trimmed();
        if (valor.isEmpty())
            continue;
        // Empty when the column is not numbered or the record gives no label.
        const QString rotulo = rotulos.value(c.chave);
        // Google puts several values in one cell.
        auto cadaValor = [&](const auto &guardar) {
            // "111 ::: 222" is handed on as "111" and then "222"; empty pieces are skipped.
            for (const QString &v : valor.split(QStringLiteral(" ::: ")))
                if (QString t = v.trimmed(); !t.isEmpty())
                    guardar(std::move(t));
        };
        // The first value has the field, the others go to the notes.
        auto noCampo = [&](QString &campo, SemCampo::Tipo tipo, const QString &rotuloDoValor) {
            cadaValor([&](QString t) {
                // The test is on the field itself, so it also works across columns: if "E-mail 1"
                // is empty, the value of "E-mail 2" takes the field.
                if (campo.isEmpty())
                    campo = std::move(t);
                else
                    semCampo.acrescentar(tipo, rotuloDoValor, std::move(t));
            });
        };
        auto telefones = [&](const QString &rotuloDoValor) {
            cadaValor([&](QString t) {
                guardarTelefone(tipoTelefone(rotuloDoValor), std::move(t), d, semCampo, [&] { return rotuloDoValor; });
            });
        };
        switch (c.papel) {
        case Papel::Nome: primeiroDe(nome, valor); break;
        case Papel::Prefixo: primeiroDe(prefixo, valor); break;
        case Papel::Primeiro: primeiroDe(primeiro, valor); break;
        case Papel::Meio: primeiroDe(meio, valor); break;
        case Papel::Sobrenome: primeiroDe(sobrenome, valor); break;
        case Papel::Sufixo: primeiroDe(sufixo, valor); break;
        case Papel::Empresa:
            // The first company waits in a local variable, because only after the last cell is it
            // known whether it must serve as the name.
            if (empresa.isEmpty())
                empresa = valor;
            else
                semCampo.acrescentar(SemCampo::Empresa, QStringLiteral("Empresa"), valor);
            break;
        case Papel::Email:
            // A plain column already got its place from its name in papelDe(); a numbered one
            // takes it from the label cell of this record.
            noCampo(d.email, SemCampo::Email, c.chave.isEmpty() ? c.rotulo : rotuloComLugar(c.rotulo, {rotulo}));
            break;
        case Papel::Celular:
        case Papel::Telefone: telefones(c.rotulo); break;
        case Papel::TelefoneNumerado: telefones(rotuloTelefone({rotulo})); break;
        case Papel::Site:
            noCampo(d.site, SemCampo::Site, c.chave.isEmpty() ? c.rotulo : rotuloComLugar(c.rotulo, {rotulo}));
            break;
        case Papel::Rua:
        case Papel::Bairro:
        case Papel::CaixaPostal:
        case Papel::Cidade:
        case Papel::Estado:
        case Papel::Cep:
        case Papel::Pais: {
            // Addresses stay in the order in which their first filled cell appears, and that order
            // decides which one gets the contact's own fields.
            auto endereco = std::find_if(enderecos.begin(), enderecos.end(),
                                         [&](const Endereco &e) { return e.chave == c.chave; });
            if (endereco == enderecos.end()) {
                enderecos.append({c.chave, {}});
                // Appending may move the list's storage, so the iterator is taken anew.
                endereco = enderecos.end() - 1;
            }
            primeiroDe(endereco->partes[Endereco::indice(c.papel)], valor);
            break;
        }
        case Papel::Nascimento:
            if (d.nascimento.isEmpty()) {
                const QDate data = lerData(valor);
                d.nascimento = Textos::dataTela(data);
                // Text that is no date but holds a digit from 1 to 9 is kept in the notes as
                // written; a value without such a digit counts as no date and leaves no note.
                if (!data.isValid() && !semData(valor))
                    semCampo.acrescentar(SemCampo::Data, QStringLiteral("Nascimento"), valor);
            }
            break;
        case Papel::AnoNascimento: primeiroDe(ano, valor); break;
        case Papel::MesNascimento: primeiroDe(mes, valor); break;
        case Papel::DiaNascimento: primeiroDe(dia, valor); break;
        case Papel::Notas: notas << valor; break;
        case Papel::Grupo: grupos << gruposDe(valor); break;
        case Papel::Cpf: primeiroDe(d.cpf, valor); break;
        case Papel::Extra:
            if (c.tipo == SemCampo::Data) {
                // Google's events say by their label which is a wedding anniversary.
                const QString r = normalizado(rotulo);
                // The label is normalized, so case and accents do not matter. "Aniversário" alone
                // matches neither word and keeps the general label of the column.
                const bool casamento = r.contains(QLatin1String("anniversary")) || r.contains(QLatin1String("casamento"));
                // A date that cannot be read is noted in its own words rather than dropped.
                if (const QDate data = lerData(valor); !semData(valor))
                    semCampo.acrescentar(SemCampo::Data, casamento ? QStringLiteral("Aniversário de casamento") : c.rotulo,
                                         data.isValid() ? dataLegivel(data) : valor);
            } else if (valor.compare(QLatin1String("Unspecified"), Qt::CaseInsensitive) != 0) { // Outlook's "no gender"
                semCampo.acrescentar(c.tipo, rotulo.isEmpty() ? c.rotulo : c.rotulo + QLatin1String(" (") + rotulo + u')',
                                     valor);
            }
            break;
        case Papel::Nenhum:
        case Papel::Rotulo: break;
        }
    }
    // Separate columns count only when no birthday column filled the field. Month and day are both
    // required; a missing year is replaced by the marker year. This waits until after the loop
    // because the three columns may come in any order.
    if (d.nascimento.isEmpty() && !mes.isEmpty() && !dia.isEmpty()) {
        // Text that is no number becomes 0, and a month or day of 0 makes the date invalid.
        const QDate data(ano.isEmpty() ? Textos::AnoSemAno : ano.toInt(), mes.toInt(), dia.toInt());
        d.nascimento = Textos::dataTela(data);
    }
    bool temEndereco = false;
    for (Endereco &e : enderecos) {
        if (e.vazio())
            continue;
        // The first address fills the contact's fields; each further one becomes a single note,
        // its filled parts joined by commas, such as "Rua A, Recife".
        if (!temEndereco) {
            temEndereco = true;
            // The post office box stands in when there is no street.
            d.endereco = e.partes[0].isEmpty() ? e.partes[2] : e.partes[0];
            d.bairro = e.partes[1], d.cidade = e.partes[3], d.estado = e.partes[4], d.cep = e.partes[5], d.pais = e.partes[6];
            continue;
        }
        QStringList linha;
        for (const QString &parte : e.partes)
            if (!parte.isEmpty())
                linha << parte;
        // A numbered address has its place in the label cell, while for the others the key is the
        // place itself, such as "home" or "comercial".
        const QString lugar = e.chave.startsWith(QLatin1String("address ")) ? rotulos.value(e.chave) : e.chave;
        semCampo.acrescentar(SemCampo::Endereco, rotuloComLugar(QStringLiteral("Endereço"), {lugar}), linha.join(QLatin1String(", ")));
    }
    // A contact has one group field, so the first group takes it and the rest are noted.
    for (qsizetype i = 0; i < grupos.size(); ++i) {
        if (i == 0)
            d.grupo = grupos[i];
        else
            semCampo.acrescentar(SemCampo::Grupo, QStringLiteral("Grupo"), grupos[i]);
    }
    QStringList partes;
    for (const QString *parte : {&prefixo, &primeiro, &meio, &sobrenome, &sufixo})
        if (!parte->isEmpty())
            partes << *parte;
    // The full name wins, then the parts in their usual order, "Dr.", "Ana" and "Lima" giving "Dr.
    // Ana Lima", and the company only when both are missing.
    d.nome = !nome.isEmpty() ? nome : !partes.isEmpty() ? partes.join(u' ') : empresa;
    // Only a contact named by nothing but its company counts as a legal entity; one with no name
    // at all stays a person.
    d.pessoaFisica = !(nome.isEmpty() && partes.isEmpty() && !empresa.isEmpty());
    // Has to follow the choice of the name: a company that became the name is not repeated in the
    // notes.
    if (!empresa.isEmpty() && empresa != d.nome)
        semCampo.acrescentar(SemCampo::Empresa, QStringLiteral("Empresa"), empresa);
    // Asked before the notes are joined in, so a contact's ordinary notes do not count as values
    // without a field.
    contato.semCampoProprio = !semCampo.vazio();
    d.adicionais = semCampo.juntar(notas);
    contato.legivel = temNome(d.nome);
    return true;
}
