/*
 * Builds the one-line text for a refused file. describe gives the fixed phrase for the error, and
 * message adds the subject and the netCDF library's words where there are any; SofaAnswerWriter
 * sends the result as the refusal's reason.
 */
#include "SofaReadStatus.h"

const char* SofaReadStatus::describe(SofaReadError error)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a missing case. A number cast to the enum that matches no case falls through to the last
    // return.
    switch (error)
    {
        case SofaReadError::none:
            return "no error";
        case SofaReadError::cannotOpen:
            return "cannot open the file";
        case SofaReadError::corruptHeader:
            return "corrupt netCDF header (a name too long, or more in it than the file holds)";
        case SofaReadError::missingDimension:
            return "missing dimension";
        case SofaReadError::notSofa:
            return "not a SOFA file (no \"Conventions\" beginning with \"SOFA\")";
        case SofaReadError::wrongConvention:
            return "not a \"SimpleFreeFieldHRIR\" file (\"SOFAConventions\")";
        case SofaReadError::missingVariable:
            return "missing variable";
        case SofaReadError::unreadableVariable:
            return "unreadable variable";
        case SofaReadError::badDimensions:
            return "bad dimensions";
        case SofaReadError::unsupportedReceiverCount:
            return "not two receivers";
        case SofaReadError::badSamplingRate:
            return "bad sampling rate";
        case SofaReadError::tooLarge:
            return "too large";
        case SofaReadError::nonFiniteData:
            return "NaN or infinite samples";
        case SofaReadError::outOfMemory:
            return "out of memory";
    }
    return "unknown error";
}

std::string SofaReadStatus::message() const
{
    std::string text = describe(error);
    // Null is tested before the pointer is read. With tooLarge, the subject "Data.IR" and no
    // library text, the result is "too large: Data.IR".
    if (subject != nullptr && *subject != '\0')
        text += std::string(": ") + subject;
    if (!netcdfText.empty())
        text += " (" + netcdfText + ")";
    return text;
}
