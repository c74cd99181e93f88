/*
 * Builds the fixed table of the clinic's seven generator links. Each entry holds its selector
 * caption and the read and write statements of the clinic's own procedure. The caption list, the
 * plain link list and the clinic's login are all taken from it.
 */
#include "GeneratorTargets.h"

namespace
{

TGeneratorTarget MakeTarget(const QString &caption, const QString &tableName,
                            const QString &keyColumn, const QString &generatorName)
{
    // The source is ClinicSchema, so StatementName leaves these names unquoted and CatalogueName
    // upper-cases them. The trigger name stays empty. The names are spliced in as written: "select
    // max(autoid) from clinica" and "SET GENERATOR cod_clin_gen TO ".
    return {caption,
            {tableName, keyColumn, generatorName, TLinkSource::ClinicSchema, {}},
            QStringLiteral("select max(%1) from %2").arg(keyColumn, tableName),
            QStringLiteral("SET GENERATOR %1 TO ").arg(generatorName)};
}

} // namespace

// Identifiers stay unquoted and in this letter case: the database was created
// that way, and quoting would make the names case-sensitive.
const std::array<TGeneratorTarget, GeneratorTargetCount> GeneratorTargets = {
    MakeTarget(QStringLiteral("Anagrafica"), QStringLiteral("ANAGRAFICA"),
               QStringLiteral("CODICE_CLIENTE"), QStringLiteral("cod_an_gen")),
    MakeTarget(QStringLiteral("Clinica"), QStringLiteral("clinica"), QStringLiteral("autoid"),
               QStringLiteral("cod_clin_gen")),
    MakeTarget(QStringLiteral("SClinica"), QStringLiteral("sclinica"), QStringLiteral("simb_id"),
               QStringLiteral("SIMB_ID_GEN")),
    MakeTarget(QStringLiteral("Contabilità"), QStringLiteral("contab"), QStringLiteral("autoid"),
               QStringLiteral("cod_contab_gen")),
    MakeTarget(QStringLiteral("Note"), QStringLiteral("note"), QStringLiteral("id_note"),
               QStringLiteral("cod_id_note")),
    MakeTarget(QStringLiteral("Immagini"), QStringLiteral("immagini"), QStringLiteral("autoid"),
               QStringLiteral("img_id_gen")),
    MakeTarget(QStringLiteral("Documenti"), QStringLiteral("documenti"), QStringLiteral("iddoc"),
               QStringLiteral("doc_id_gen")),
};

// Both lists walk GeneratorTargets in array order, so entry i of the captions and entry i of
// ClinicLinks describe the same target, as the selector's index expects.
QStringList GeneratorTargetCaptions()
{
    QStringList captions;
    for (const TGeneratorTarget &target : GeneratorTargets)
        captions << target.Caption;
    return captions;
}

QList<TGeneratorLink> ClinicLinks()
{
    QList<TGeneratorLink> links;
    for (const TGeneratorTarget &target : GeneratorTargets)
        links << target.Link;
    return links;
}

TLogin ClinicLogin()
{
    // The third member is left default-constructed.
    return {QStringLiteral("sysdba"), QStringLiteral("vobrexilt"), {}};
}
