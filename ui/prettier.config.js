// The layout of the page's sources: Prettier's defaults (double quotes,
// semicolons, trailing commas, parentheses around every arrow's parameters)
// with the wider lines the page is written in.
/** @type {import("prettier").Config} */
export default {
  printWidth: 120,
};
