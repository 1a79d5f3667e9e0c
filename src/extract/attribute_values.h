#pragma once
// The values of the template's attribute columns for a drawing's current insertion.

#include <string_view>

struct DrawingContext;

/// Makes the value of every attribute column empty, with one value for each column of the
/// template. Costs nothing when no value was set since the last call.
void ClearAttributeValues(DrawingContext* context);

/// Forgets the columns found for tags before: for a drawing read by another template.
void ForgetColumnMemos(DrawingContext* context);

/// Gives `value` (at most 256 characters of it) to the first attribute column whose tag equals
/// `tag` without regard to the case of a to z, and sets attributesFound. Nothing when none does.
/// Both are texts without a NUL, as a terminated text gives them.
void MatchAttribute(DrawingContext* context, std::string_view tag, std::string_view value);

/// MatchAttribute for a tag that MayBeColumnTag let pass already, as the walk's tag filter does.
void MatchLikelyAttribute(DrawingContext* context, std::string_view tag, std::string_view value);
