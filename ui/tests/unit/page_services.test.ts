import { describe, expect, it } from "vitest";
import { choosePageServices, type PageServices } from "../../src/bridge/page_services";

const built: PageServices = { nimbraBaseUrl: "https://api.built.example", appServiceBaseUrl: "https://app.built.example" };

describe("choosePageServices", () => {
  it.each<[string, unknown, PageServices]>([
    ["no shell", undefined, built],
    ["null", null, built],
    ["not an object", "http://127.0.0.1:9", built],
    [
      "both handed over",
      { nimbraBaseUrl: "http://127.0.0.1:8123", appServiceBaseUrl: "http://localhost:9000" },
      { nimbraBaseUrl: "http://127.0.0.1:8123", appServiceBaseUrl: "http://localhost:9000" },
    ],
    ["one handed over", { nimbraBaseUrl: "http://127.0.0.1:8123" }, { ...built, nimbraBaseUrl: "http://127.0.0.1:8123" }],
    ["wrong kinds and empty text", { nimbraBaseUrl: 8123, appServiceBaseUrl: "" }, built],
  ])("%s", (_name, handed, expected) => {
    expect(choosePageServices(handed, built)).toEqual(expected);
  });
});
