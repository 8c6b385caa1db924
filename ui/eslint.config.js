// Lint rules of the page. Besides the usual TypeScript and React checks they
// hold the page's layering:
//   bridge/      transport to the native side, imported only by api/
//   api/         one typed call per command, the only importer of bridge/
//   model/       pure rules and the page's records: no React, no calls, no
//                built-in data
//   samples/     built-in data only, of record types from model/
//   state/       hooks joining api/ and model/: the only effects and polling
//   views/       one folder per screen; never api/ or bridge/ directly
//   components/  shared leaf widgets, no calls
// Test code (the *.test.ts files and test-support/, the fake shell behind the
// bridge) is out of reach of all of them.
import js from "@eslint/js";
import react from "eslint-plugin-react";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const bridge = { group: ["**/bridge", "**/bridge/*"], message: "Only api/ talks to the bridge." };
const api = { group: ["**/api", "**/api/*"], message: "Views and components get data through state/ hooks." };
const stateLayer = { group: ["**/state", "**/state/*"], message: "Components take everything as props." };
const views = { group: ["**/views/*"], message: "Lower layers never import views." };
const samples = { group: ["**/samples", "**/samples/*"], message: "Models never read the built-in data." };
const components = { group: ["**/components", "**/components/*"], message: "Only views draw widgets." };
const modelValues = {
  group: ["**/model", "**/model/*"],
  allowTypeImports: true,
  message: "samples/ holds data only: it takes nothing but types from model/.",
};
const testOnly = {
  group: ["**/test-support", "**/test-support/*", "vitest", "vitest/*"],
  message: "Test support is for tests only.",
};
const reactOnly = {
  group: ["react", "react-dom", "react-dom/*", "react/*"],
  message: "Models are pure rules without React.",
};

// The TypeScript form of the rule, which can let type-only imports through.
const restrict = (...patterns) => ({ "@typescript-eslint/no-restricted-imports": ["error", { patterns }] });

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { react, "react-hooks": reactHooks },
    settings: { react: { version: "19.2" } },
    rules: {
      ...react.configs.flat.recommended.rules,
      ...react.configs.flat["jsx-runtime"].rules,
      ...reactHooks.configs.recommended.rules,
      "react/no-danger": "error",
      "react/prop-types": "off",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", ignoreRestSiblings: true },
      ],
    },
  },
  { files: ["src/bridge/**"], rules: restrict(api, stateLayer, views, testOnly) },
  { files: ["src/api/**"], rules: restrict(stateLayer, views, testOnly) },
  {
    files: ["src/model/**"],
    rules: restrict(bridge, api, stateLayer, views, samples, components, reactOnly, testOnly),
  },
  {
    files: ["src/samples/**"],
    rules: restrict(bridge, api, stateLayer, views, components, modelValues, reactOnly, testOnly),
  },
  { files: ["src/state/**"], rules: restrict(bridge, views, components, testOnly) },
  { files: ["src/views/**"], rules: restrict(bridge, api, testOnly) },
  { files: ["src/components/**"], rules: restrict(bridge, api, stateLayer, views, testOnly) },
  { files: ["src/App.tsx", "src/main.tsx"], rules: restrict(bridge, api, testOnly) },
  // Tests may stand a fake shell behind the bridge and read the built-in data.
  { files: ["src/**/*.test.{ts,tsx}", "test-support/**"], rules: restrict(views) },
);
